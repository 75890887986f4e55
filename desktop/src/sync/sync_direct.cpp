// What both sides of a direct transfer agree on byte for byte: the stream of drawing records,
// its cutting into 1 MiB parts, the sealing of every part with AES-256-GCM, the offer text and
// the reader that turns received pieces back into records.
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files.h"
#include "sync.h"
#include "utf8.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

// High byte first: 300 goes out as 0x01 0x2C. Bits above the sixteenth are dropped, so a length
// must not pass 65535.
void put_u16(std::string& out, std::size_t n) {
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.push_back(static_cast<char>(n & 0xFF));
}

void put_u32(std::string& out, std::uint64_t n) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((n >> shift) & 0xFF));
}

// Reads back what put_u16 and put_u32 wrote. The caller must have checked that `count` bytes are
// there. The cast keeps a byte such as 0xFF from being sign-extended into the upper bits.
std::uint32_t get_u(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

// Turns hex digits into raw bytes: "0aFF" gives 0x0A 0xFF. Sealing and opening both pass the id
// through here, so the case of its digits makes no difference to the tag.
std::optional<std::string> transfer_ad(std::string_view text) {
    // An even length is also what lets the loop read `text[i + 1]` without a bounds check.
    if (text.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    return out;
}

namespace {

// Four zero bytes, then the part number with its high byte first: part 258 ends in 0x01 0x02. GCM
// breaks down when a nonce repeats under one key, so a part number must not be used again for
// other content with the same key.
std::array<unsigned char, 12> nonce_of(std::uint64_t part) {
    std::array<unsigned char, 12> nonce{};
    for (int i = 0; i < 8; ++i)
        nonce[static_cast<std::size_t>(4 + i)] = static_cast<unsigned char>(part >> (56 - 8 * i));
    return nonce;
}

// Frees the context on each return path of `gcm`. The allocation can fail, so `ctx` has to be
// tested before use; freeing null is harmless.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

// One AES-256-GCM pass over `length` bytes from `in` to `out` (the same place is allowed);
// `tag` is written when sealing and checked when opening.
bool gcm(bool seal, const TransferKey& key, std::string_view ad, std::uint64_t part, const unsigned char* in,
         std::size_t length, unsigned char* out, unsigned char* tag) {
    CipherContext c;
    // The EVP calls take their lengths as int, so a longer input is refused before the cast below
    // could cut it.
    if (!c.ctx || length > static_cast<std::size_t>(INT_MAX)) return false;
    const auto nonce = nonce_of(part);
    const EVP_CIPHER* cipher = EVP_aes_256_gcm();
    const auto* ad_bytes = reinterpret_cast<const unsigned char*>(ad.data());
    const int n_in = static_cast<int>(length);
    int n = 0;
    if (seal) {
        if (EVP_EncryptInit_ex(c.ctx, cipher, nullptr, key.data(), nonce.data()) != 1) return false;
        // A null output marks these bytes as additional data: the tag covers them, but they are
        // not encrypted. They have to go in before the content.
        if (EVP_EncryptUpdate(c.ctx, nullptr, &n, ad_bytes, static_cast<int>(ad.size())) != 1) return false;
        if (length > 0 && EVP_EncryptUpdate(c.ctx, out, &n, in, n_in) != 1) return false;
        if (EVP_EncryptFinal_ex(c.ctx, out + length, &n) != 1) return false;
        // The tag can be fetched only after the final call. GCM adds no padding, so that call
        // writes nothing behind `out + length`.
        return EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_BYTES), tag) == 1;
    }
    if (EVP_DecryptInit_ex(c.ctx, cipher, nullptr, key.data(), nonce.data()) != 1) return false;
    if (EVP_DecryptUpdate(c.ctx, nullptr, &n, ad_bytes, static_cast<int>(ad.size())) != 1) return false;
    // Plaintext lands in `out` before the tag has been compared. When this function returns false,
    // the caller must throw away whatever is there.
    if (length > 0 && EVP_DecryptUpdate(c.ctx, out, &n, in, n_in) != 1) return false;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_BYTES), tag) != 1) return false;
    // OpenSSL compares the tag in constant time.
    return EVP_DecryptFinal_ex(c.ctx, out + length, &n) == 1;
}

// The file is named after the part number in decimal, so part 12 becomes `folder/12`. A file
// already at that name is replaced.
std::expected<void, std::string> write_part_file(const fs::path& folder, std::uint64_t part,
                                                 std::string_view sealed) {
    // A part lives only as long as its sender: the page cache is enough.
    return write_new_file(folder / std::to_string(part), std::span<const std::string_view>(&sealed, 1),
                          files::Flush::Cache);
}

std::expected<void, std::string> write_new_file(const fs::path& path, std::string_view bytes) {
    return write_new_file(path, std::span<const std::string_view>(&bytes, 1));
}

// The pieces point into the caller's memory and are written without being joined first, so those
// bytes must stay alive until the call returns.
std::expected<void, std::string> write_new_file(const fs::path& path, std::span<const std::string_view> bytes,
                                                files::Flush flush) {
    std::vector<std::span<const std::uint8_t>> pieces;
    pieces.reserve(bytes.size());
    for (std::string_view b : bytes)
        pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    // What stands at the name goes first: a link there is replaced, never written through.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(files::system_text(errno));
    // Mode 0600 leaves the file to its owner. The error text comes from the code carried in the
    // result, not from `errno`, which later calls may have changed.
    if (auto w = files::write_new(path, pieces, 0600, flush); !w) return std::unexpected(files::system_text(w.error().error));
    return {};
}

namespace {

// A character's position is its six-bit value: 'A' is 0, 'a' 26, '0' 52, '-' 62 and '_' 63.
// Encoder and decoder share the table, so its order is part of the format.
constexpr std::string_view URL_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The pointer leads into `object` itself and holds only while that object lives unchanged.
const Json* member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// A missing member, one of another type and a value that is no object all come back as an empty
// string. Where these must be refused, the callers use `member` and test the type themselves.
std::string string_member(const Json& object, const char* name) {
    const Json* m = object.is_object() ? member(object, name) : nullptr;
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

} // namespace

// Layout: 'D', a two-byte length, then the JSON text. The length counts bytes, not characters; a
// text of 40 bytes makes a record of 43.
std::string doc_record(std::string_view id, std::string_view name) {
    const std::string text = detail::compact(Json{{"id", std::string(id)}, {"name", std::string(name)}});
    std::string out(1, 'D');
    put_u16(out, text.size());
    return out + text;
}

// Layout: 'F', two-byte name length, name, four-byte data length, data. The name "a.png" with 10
// bytes of data takes 1 + 2 + 5 + 4 + 10 = 22 bytes. PartWriter::append_file passes empty data and
// replaces the last four bytes with the real size, so the data length must stay right before the
// data.
std::string file_record(std::string_view name, std::string_view data) {
    std::string out(1, 'F');
    put_u16(out, name.size());
    out += name;
    put_u32(out, data.size());
    out += data;
    return out;
}

// The result is ciphertext as long as `plain` with the tag behind it. The id and the part number
// both enter the tag, so a part opened under another id or number is refused.
std::optional<std::string> seal_part(const TransferKey& key, std::string_view id, std::uint64_t part,
                                     std::string_view plain) {
    const std::optional<std::string> ad = transfer_ad(id);
    if (!ad) return std::nullopt;
    std::string out(plain.size() + TAG_BYTES, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (!gcm(true, key, *ad, part, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), o,
             o + plain.size()))
        return std::nullopt;
    return out;
}

// Decrypts over the ciphertext, which saves a second buffer, then cuts off the tag. A bad id or a
// text shorter than a tag leaves `sealed` as it was; a failed decryption leaves it at full length
// but zeroed.
bool open_part_in_place(const TransferKey& key, std::string_view id, std::uint64_t part, std::string& sealed) {
    const std::optional<std::string> ad = transfer_ad(id);
    if (!ad || sealed.size() < TAG_BYTES) return false;
    const std::size_t length = sealed.size() - TAG_BYTES;
    std::array<unsigned char, TAG_BYTES> tag;
    std::copy_n(sealed.data() + length, TAG_BYTES, reinterpret_cast<char*>(tag.data()));
    auto* bytes = reinterpret_cast<unsigned char*>(sealed.data());
    if (!gcm(false, key, *ad, part, bytes, length, bytes, tag.data())) {
        // The buffer may already hold plaintext that failed its check. Unlike a plain memset, this
        // wipe is not optimised away.
        OPENSSL_cleanse(sealed.data(), sealed.size());
        return false;
    }
    sealed.resize(length);
    return true;
}

std::optional<std::string> open_part(const TransferKey& key, std::string_view id, std::uint64_t part,
                                     std::string_view sealed) {
    std::string bytes(sealed);
    if (!open_part_in_place(key, id, part, bytes)) return std::nullopt;
    return bytes;
}

// Cuts whole pieces off the front of `stream`; a shorter rest waits for the next call unless
// `final` is set. With 2.5 MiB, two parts are written and 0.5 MiB stays behind, or three parts are
// written when final. An empty stream writes nothing.
std::expected<void, std::string> write_parts(const TransferKey& key, std::string_view id, const fs::path& folder,
                                             std::string& stream, std::uint64_t& next, bool final) {
    std::size_t taken = 0;
    // Written bytes are erased once on the way out, because erasing after each part would shift
    // the rest every time. The error paths do it too, so `stream` then begins with the bytes of
    // part `next`.
    auto consume = [&] {
        stream.erase(0, taken);
        taken = 0;
    };
    while (stream.size() - taken >= PIECE_BYTES || (final && stream.size() > taken)) {
        const std::size_t length = std::min(stream.size() - taken, PIECE_BYTES);
        const std::optional<std::string> sealed =
            seal_part(key, id, next, std::string_view(stream).substr(taken, length));
        if (!sealed) {
            consume();
            return std::unexpected(std::string("Versleutelen lukte niet."));
        }
        if (auto w = write_part_file(folder, next, *sealed); !w) {
            consume();
            return w;
        }
        taken += length;
        ++next;
    }
    consume();
    return {};
}

// No '=' padding is added, so 32 bytes become 43 characters. Old bits run off the top of `acc`
// harmlessly, since just the lowest `bits` of it are still to be written.
std::string base64url(std::span<const std::uint8_t> bytes) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::uint8_t b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(URL_ALPHABET[(acc >> bits) & 63]);
        }
    }
    // The last 2 or 4 bits are filled up with zeros on the right: the single byte 0xFF becomes
    // "_w".
    if (bits > 0) out.push_back(URL_ALPHABET[(acc << (6 - bits)) & 63]);
    return out;
}

// Takes exactly what `base64url` writes: "_w" gives 0xFF, while "_x" is refused for its stray low
// bit. Padding with '=' is refused as well, since it is not in the alphabet.
std::optional<std::vector<std::uint8_t>> from_base64url(std::string_view text) {
    // One character left over holds six bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t v = URL_ALPHABET.find(c);
        if (v == std::string_view::npos) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // The bits beyond the last whole byte must be zero: one text per key.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

bool private_ipv4(std::string_view text) {
    int parts[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        const std::size_t start = at;
        int value = 0;
        // Stops after three digits, which also keeps `value` small. A fourth digit then fails the
        // test for a dot or for the end of the text, as in "10.0.0.1234".
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
            value = value * 10 + (text[at++] - '0');
        // "0" is allowed but "010" is not: some address parsers read a leading zero as octal and
        // would arrive at another host.
        if (at == start || value > 255 || (at - start > 1 && text[start] == '0')) return false;
        parts[i] = value;
    }
    if (at != text.size()) return false;
    return parts[0] == 10 || (parts[0] == 172 && parts[1] >= 16 && parts[1] <= 31) ||
           (parts[0] == 192 && parts[1] == 168);
}

// The prefix, "k" and "b" are required and checked strictly. The other members are optional: a bad
// value there leaves a default or an empty string and the offer still stands. Broken JSON does not
// throw; it parses to a value that is no object.
std::optional<DirectOffer> parse_offer(std::string_view text) {
    const std::string_view trimmed = utf8::trim_blanks(text);
    if (!trimmed.starts_with(OFFER_PREFIX)) return std::nullopt;
    const Json j = Json::parse(trimmed.substr(OFFER_PREFIX.size()), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    DirectOffer offer;
    const Json* k = member(j, "k");
    if (!k || !k->is_string()) return std::nullopt;
    const auto key = from_base64url(k->get<std::string>());
    // The copy below writes as many bytes as were decoded, so the length has to be settled first.
    if (!key || key->size() != 32) return std::nullopt;
    std::copy(key->begin(), key->end(), offer.k.begin());
    const Json* b = member(j, "b");
    if (!b || !b->is_string()) return std::nullopt;
    offer.b = b->get<std::string>();
    if (offer.b.size() < 32 || offer.b.size() > 64) return std::nullopt;
    for (char c : offer.b)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    // Only a private address of the local network: the receiver never asks anything else.
    offer.h = string_member(j, "h");
    if (!private_ipv4(offer.h) && !is_test_lan_address(offer.h)) offer.h.clear();
    // The unsigned test comes first because a number above the int64 range would come out negative
    // from the second one.
    if (const Json* p = member(j, "p"); p && p->is_number_integer() && (p->is_number_unsigned() || p->get<std::int64_t>() >= 0))
        offer.p = static_cast<std::uint16_t>(p->get<std::uint64_t>() % 65536);
    // Counts characters, not bytes, so a multi-byte character is not cut in half.
    offer.n = utf8::first_chars(string_member(j, "n"), 40);
    return offer;
}

// Gives one pair per element in the same order, with empty strings where an element is malformed.
// The ids are not validated here.
std::vector<std::pair<std::string, std::string>> parse_doc_list(const Json& array) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!array.is_array()) return out;
    for (const Json& e : array)
        out.emplace_back(string_member(e, "id"), string_member(e, "name"));
    return out;
}

namespace {

// Pieces smaller than this are copied into a piece of the reader's own.
constexpr std::size_t SMALL_PIECE = 64u << 10;

// A place in the reader's pieces, moved forward only.
struct StreamAt {
    std::size_t piece = 0, offset = 0;
};

// Lets the parser treat the reader's pieces as one run of bytes without joining them. It refers to
// the reader's own deque, so no piece may be added or removed while it is in use.
class StreamBytes {
public:
    explicit StreamBytes(const StreamReader& reader) : pieces_(reader.pieces) {
        for (const SharedPiece& p : pieces_)
            size_ += p->size();
        // The first `skip` bytes belong to records read in an earlier call; they still lie in the
        // front piece but no longer count.
        size_ -= reader.skip;
        start_.offset = reader.skip;
        settle(start_);
    }
    std::size_t size() const { return size_; }
    StreamAt start() const { return start_; }
    // `at` moved on by `n` bytes, which are there.
    StreamAt after(StreamAt at, std::size_t n) const {
        at.offset += n;
        settle(at);
        return at;
    }
    char byte(StreamAt at) const { return (*pieces_[at.piece])[at.offset]; }
    // The `n` bytes from `at` on, piece by piece.
    template <class Use> void each(StreamAt at, std::size_t n, Use&& use) const {
        // Ten bytes that begin four before the end of a piece arrive as two calls, of 4 and 6
        // bytes. With `n` zero, `use` is not called.
        while (n > 0) {
            const std::string& p = *pieces_[at.piece];
            const std::size_t k = std::min(n, p.size() - at.offset);
            use(at.piece, std::string_view(p).substr(at.offset, k));
            n -= k;
            at = after(at, k);
        }
    }
    std::string copy(StreamAt at, std::size_t n) const {
        std::string out;
        out.reserve(n);
        each(at, n, [&](std::size_t, std::string_view bytes) { out += bytes; });
        return out;
    }

private:
    void settle(StreamAt& at) const {
        // A place at the very end of a piece becomes the start of the next, so `byte` can index
        // directly as long as data is left. Past the last byte, `piece` equals the number of
        // pieces.
        while (at.piece < pieces_.size() && at.offset >= pieces_[at.piece]->size()) {
            at.offset -= pieces_[at.piece]->size();
            ++at.piece;
        }
    }
    const std::deque<SharedPiece>& pieces_;
    std::size_t size_ = 0;
    StreamAt start_;
};

void add_piece(StreamReader& reader, SharedPiece piece) {
    if (piece->empty()) return;
    if (piece->size() >= SMALL_PIECE) {
        reader.pieces.push_back(std::move(piece));
        // Small pieces that come later must lie behind this one. Appending them to the older own
        // piece would put them ahead of it in the stream.
        reader.own.reset();
        return;
    }
    // An own piece never grows past what it reserved: the bytes that records point to stay
    // where they are while more are appended behind them.
    if (!reader.own || reader.own->size() + piece->size() > reader.own->capacity()) {
        reader.own = std::make_shared<std::string>();
        reader.own->reserve(SMALL_PIECE);
        reader.pieces.push_back(reader.own);
    }
    reader.own->append(*piece);
}

} // namespace

// Returns false for a malformed stream, and then `use` is not called, not even for good records
// earlier in the same bytes. A record that is merely incomplete is no error: its bytes stay in the
// reader until more arrive. Otherwise `use` runs once per call, possibly with no records.
bool read_stream_with(StreamReader& reader, SharedPiece piece,
                      const std::function<void(std::span<StreamRecord>)>& use) {
    // Whatever comes after the end record is ignored and counts as success.
    if (reader.ended) return true;
    add_piece(reader, std::move(piece));
    const StreamBytes bytes(reader);
    std::vector<StreamRecord> records;
    std::size_t at = 0;
    StreamAt here = bytes.start();
    bool ended = false;
    while (at < bytes.size()) {
        const char type = bytes.byte(here);
        if (type == 'E') {
            ended = true;
            records.push_back(StreamRecord{});
            ++at;
            break;
        }
        if (type != 'D' && type != 'F') return false;
        // Leaving the loop here keeps `at` and `here` at the start of the record, so the next call
        // parses it again from its type byte.
        if (bytes.size() - at < 3) break;
        const std::string length_bytes = bytes.copy(bytes.after(here, 1), 2);
        const std::size_t length = get_u(length_bytes, 0, 2);
        if (bytes.size() - at < 3 + length) break;
        std::string payload = bytes.copy(bytes.after(here, 3), length);
        if (!utf8::is_valid(payload)) return false;
        if (type == 'D') {
            const Json j = Json::parse(payload, nullptr, false);
            if (!j.is_object()) return false;
            const Json* id = member(j, "id");
            // The id comes from the other device, so it is checked before any record carries it
            // on.
            if (!id || !id->is_string() || !valid_doc_id(id->get<std::string>())) return false;
            records.push_back(StreamRecord{StreamEvent::Kind::Doc, id->get<std::string>(), string_member(j, "name"), {}, {}, {}});
            at += 3 + length;
            here = bytes.after(here, 3 + length);
            continue;
        }
        // With a 5-byte name `head` is 8: the size lies at bytes 8 to 11 of the record and the
        // data starts at 12.
        const std::size_t head = 3 + length;
        if (bytes.size() - at < head + 4) break;
        const std::uint64_t size = get_u(bytes.copy(bytes.after(here, head), 4), 0, 4);
        // Tested before waiting for the data, so a file announced as too large is refused at once
        // instead of being collected first.
        if (size > MAX_FILE_BYTES || !valid_file_name(payload)) return false;
        if (bytes.size() - at - head - 4 < size) break;
        StreamRecord file{StreamEvent::Kind::File, {}, {}, std::move(payload), {}, {}};
        // Each view is stored with the shared piece it points into. That keeps the bytes alive
        // after the reader lets go of the piece, without copying the data.
        bytes.each(bytes.after(here, head + 4), size, [&](std::size_t index, std::string_view data) {
            file.data.push_back(data);
            file.held.push_back(reader.pieces[index]);
        });
        records.push_back(std::move(file));
        at += head + 4 + size;
        here = bytes.after(here, head + 4 + size);
    }
    // Must come before the clean-up below, which changes the deque that `bytes` refers to. The
    // span ends with this call, so `use` has to move or copy what it wants to keep.
    use(records);
    if (ended) {
        reader.pieces.clear();
        reader.own.reset();
        reader.skip = 0;
    } else {
        // `here` is where reading goes on: the pieces before it are read whole.
        reader.pieces.erase(reader.pieces.begin(), reader.pieces.begin() + static_cast<std::ptrdiff_t>(here.piece));
        // If reading stopped at piece 2, offset 100, two pieces are dropped and the next call
        // skips 100 bytes of the new front piece.
        reader.skip = here.offset;
        // With the deque empty, the own piece is no longer in it. Small pieces appended there
        // would be lost to the parser, so the next one must start afresh.
        if (reader.pieces.empty()) {
            reader.own.reset();
            reader.skip = 0;
        }
    }
    reader.ended = ended;
    return true;
}

// The copying form of `read_stream_with`: it joins the data of each file into one string, so the
// events do not depend on the reader's pieces.
std::optional<std::vector<StreamEvent>> read_stream(StreamReader& reader, std::string_view bytes) {
    std::vector<StreamEvent> events;
    const bool sound = read_stream_with(reader, std::make_shared<const std::string>(bytes), [&](std::span<StreamRecord> records) {
        for (const StreamRecord& r : records) {
            if (r.kind == StreamEvent::Kind::File) {
                std::string data;
                for (std::string_view d : r.data)
                    data += d;
                events.push_back(StreamEvent{r.kind, r.name, std::move(data)});
            } else {
                events.push_back(StreamEvent{r.kind, r.id, r.doc_name});
            }
        }
    });
    if (!sound) return std::nullopt;
    return events;
}

} // namespace sync_
