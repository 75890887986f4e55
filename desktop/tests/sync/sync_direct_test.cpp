// Direct transfer: the stream and its parts, sealing checked by an independent AES-GCM, the
// offer rules, the stream reader, hostile senders refused with nothing written outside the
// gallery, and a gallery moved between two processes over loopback and through the relay.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "account.h"
#include "fake_system.h"
#include "files.h"
#include "peak_memory.h"
#include "service/service_fixture.h"
#include "store.h"
#include "sync.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using sync_::Json;

// POSIX leaves it to the program to declare this variable. The two-process test copies it so that
// the child starts with this process's environment plus its own two switches.
extern char** environ;

namespace {

// Keys that are the same on each run and differ by seed: byte i is seed * 31 + i * 7, cut to eight
// bits, so seed 1 gives 31, 38, 45 and so on. Sender and receiver code can rebuild the same key
// from the seed alone.
sync_::TransferKey test_key(std::uint8_t seed) {
    sync_::TransferKey k;
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    return k;
}

// Two lower-case digits per byte; the buffer holds those two and the closing NUL. Transfer ids are
// made with it too, from a second test key, so an id here is 64 characters long.
std::string hex(const sync_::TransferKey& k) {
    std::string out;
    char b[3];
    for (auto v : k) {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

// Names relative to the folder, files and folders alike. They are sorted because a directory
// iterator promises no order, and the tests compare whole lists. A folder that does not exist
// gives the same empty list as one with nothing in it.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Puts a drawing on disk as the gallery holds it: a folder with document.json and the given files.
// Parent folders are made per file, so a name such as "a/b/c/d.png" works, and an empty list
// leaves just document.json.
void drawing(const fs::path& folder, const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(folder);
    write_file(folder / "document.json", Json{{"name", name}, {"modified_ms", 1}}.dump());
    for (const auto& [rel, content] : files) {
        fs::create_directories((folder / rel).parent_path());
        write_file(folder / rel, content);
    }
}

// A sender of a stream made by hand, served by the real local server on 127.0.0.1.
struct HandSender {
    // Fixed seeds, so a test can work out this sender's id before the sender exists; the test with
    // the planted links does that with seed 2.
    sync_::TransferKey key = test_key(1);
    std::string id = hex(test_key(2));
    fs::path folder;
    // Counts the manifest as well: part 0 is the manifest and the stream fills 1 to parts - 1. A
    // stream that fits in one piece therefore gives 2.
    std::uint64_t parts = 0;
    int listener = -1;
    std::uint16_t port = 0;
    // Both flags are shared pointers because the serving thread gets copies of its own: this side
    // sets `stop` and reads `done`.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::thread server;

    // `changed`: members of the manifest that differ from what the stream needs.
    HandSender(const fs::path& where, std::string stream, const Json& docs, const Json& changed = Json::object())
        : folder(where) {
        fs::create_directories(folder);
        // Taken before write_parts, which empties the stream as it cuts it. It counts the record
        // headers too, so it is a little more than the files alone.
        const std::size_t size = stream.size(); // at least the files' bytes
        std::uint64_t next = 1;
        // A fatal gtest check holds a return statement and does not compile in a constructor, so a
        // failure is only noted here and the test goes on.
        EXPECT_TRUE(sync_::write_parts(key, id, folder, stream, next, true));
        parts = next;
        Json manifest{{"docs", docs}, {"from", "Tablet"}, {"parts", parts}, {"size", size}, {"v", 1}};
        // Applied after the parts are written: the manifest can then claim other numbers while the
        // parts themselves stay genuine.
        manifest.update(changed);
        // Sealed with the real key and id, so a false claim still opens correctly and has to be
        // refused for what it says, not for its tag.
        write_file(folder / "0", *sync_::seal_part(key, id, 0, manifest.dump()));
    }
    // Kept apart from the constructor so that a test can damage or replace part files first.
    // Offers must be made after it, since the port is known only from here on.
    void serve() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Holds the size of the address going into getsockname and the size written coming out.
        socklen_t n = sizeof a;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener, 8), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        // The port was left at zero for bind, so the kernel picked a free one; getsockname has
        // just written it into `a`, in network byte order.
        port = ntohs(a.sin_port);
        // The thread gets its own copies of the folder, the count and the two shared flags. It
        // runs until `stop` is set, which the destructor does.
        server = std::thread(sync_::serve_lan, listener, folder, parts, stop, done);
    }
    // Call it after serve(): before that the port is still 0, the value an offer carries when
    // there is no local server to ask.
    sync_::DirectOffer offer() const { return sync_::DirectOffer{"127.0.0.1", id, "Tablet", key, port}; }
    // Whether the sender comes to count as done within a generous limit: it notes that once its
    // last send has returned, which can be after the receiver already holds every byte.
    bool becomes_done() const {
        // The end time is fixed once, in the loop's first clause; the flag is then looked at every
        // millisecond until it is set or the minute is over.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !done->load() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read once more, so a flag set just as the time ran out still counts.
        return done->load();
    }
    // The flag must be set before the join, or the join would wait on a thread that has no reason
    // to stop. A sender that was never served has no thread, hence the joinable check.
    ~HandSender() {
        stop->store(true);
        if (server.joinable()) server.join();
    }
};

// A home, a gallery and a temporary folder of its own for each test, all inside one TempDir. The
// members depend on their order: `home`, `root` and `tmp` are built from `dir`, and `root` from
// `home`.
struct Direct : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    fs::path home = dir.path / "home";
    fs::path root = home / "Documents" / "Dabo";
    fs::path tmp = dir.path / "tmp";
    Direct() {
        account::use_secret_service(false);
        // The tests compare whole Dutch sentences, so the language must not depend on the machine.
        system.set("DABO_LANG", "nl");
        system.set("HOME", home.string());
        system.set("XDG_DATA_HOME", (home / "data").string());
        // Comes back as "from" in the manifests this process makes.
        system.set("HOSTNAME", "Tafel");
        // Work folders land below `tmp`, which lets a test list it afterwards to see whether
        // anything was left.
        system.set("TMPDIR", tmp.string());
        fs::create_directories(root);
        fs::create_directories(tmp);
        // State kept from an earlier test is dropped only after the new folders are set, so
        // whatever is loaded next belongs to this test.
        store::reset_for_test();
        sync_::forget_loaded_state();
        // Three states are in play: an address, as here; an empty inner optional, for a machine
        // without a local address; and a bare nullopt, which takes the override away again.
        sync_::set_lan_address_for_test(std::optional<std::string>("127.0.0.1"));
    }
    ~Direct() override {
        sync_::set_lan_address_for_test(std::nullopt);
        sync_::forget_loaded_state();
        store::reset_for_test();
    }
    // The two steps of a receive in one call. The probe settles where the parts come from and
    // opens the manifest, then the drawings are fetched into `root`. An error from either step is
    // returned in the same way, so a test sees only the text; progress messages are dropped.
    std::expected<std::vector<fs::path>, std::string> receive(const sync_::DirectOffer& offer) {
        auto probed = sync_::probe_offer(offer, [](std::string) {});
        if (!probed) return std::unexpected(probed.error());
        return sync_::receive_drawings_in(root, probed->first, probed->second, [](std::string) {});
    }
};

// ---- Stream, parts and sealing

TEST(DirectStream, PiecesAndSealsHaveTheirSizes) {
    TempDir dir;
    const auto key = test_key(3);
    const std::string id = hex(test_key(4));
    // A sealed part is its piece plus a 16-byte tag: one byte makes 17. One byte more than a full
    // piece makes two parts, the second again 17.
    struct Case {
        std::size_t stream_bytes;
        std::vector<std::size_t> sealed;
    } cases[] = {{1, {17}}, {sync_::PIECE_BYTES, {sync_::PIECE_BYTES + 16}}, {sync_::PIECE_BYTES + 1, {sync_::PIECE_BYTES + 16, 17}}};
    for (const Case& c : cases) {
        const fs::path folder = dir.path / std::to_string(c.stream_bytes);
        fs::create_directories(folder);
        std::string stream(c.stream_bytes, 'E');
        std::uint64_t next = 1;
        ASSERT_TRUE(sync_::write_parts(key, id, folder, stream, next, false));
        // The final flag is off, so a remainder stays in the stream: a stream of one byte writes
        // nothing and `next` stays 1, while one of PIECE_BYTES + 1 writes part 1 and keeps one
        // byte.
        EXPECT_EQ(next, c.stream_bytes >= sync_::PIECE_BYTES ? 2u : 1u) << "only whole pieces without the final flag";
        // Goes on with the same stream and number. For exactly PIECE_BYTES nothing is left over by
        // now, and this call must not add an empty part: `next` stays 2.
        ASSERT_TRUE(sync_::write_parts(key, id, folder, stream, next, true));
        EXPECT_TRUE(stream.empty());
        ASSERT_EQ(next, c.sealed.size() + 1);
        for (std::size_t i = 0; i < c.sealed.size(); ++i)
            EXPECT_EQ(fs::file_size(folder / std::to_string(i + 1)), c.sealed[i]) << c.stream_bytes;
    }
    const auto sealed = sync_::seal_part(key, id, 1, "hallo");
    ASSERT_TRUE(sealed);
    // The checks after this one change one thing at a time. The part number goes into the nonce
    // and the transfer id into the authenticated data, so a part opens only in its own place in
    // its own transfer.
    EXPECT_EQ(sync_::open_part(key, id, 1, *sealed), std::optional<std::string>("hallo"));
    EXPECT_FALSE(sync_::open_part(key, id, 2, *sealed)) << "a part under another number";
    EXPECT_FALSE(sync_::open_part(key, hex(test_key(5)), 1, *sealed)) << "another transfer";
    // Fifteen bytes are fewer than the tag alone, so there is nothing that could be opened.
    EXPECT_FALSE(sync_::open_part(key, id, 1, sealed->substr(0, 15)));
    EXPECT_FALSE(sync_::seal_part(key, "abc", 0, "x")) << "odd hex";
    // An empty text is a valid part consisting of just the tag. The result must be an empty string
    // and not an empty optional, which would mean refusal.
    EXPECT_EQ(sync_::open_part(key, id, 7, *sync_::seal_part(key, id, 7, "")), std::optional<std::string>(""));
    // The length is given because the record holds a zero byte that would end a C string: one byte
    // for the kind, two for the length 0x1c, which is 28, and 28 of JSON make 31.
    EXPECT_EQ(sync_::doc_record("a.dabo", "Kat"), std::string("D\0\x1c{\"id\":\"a.dabo\",\"name\":\"Kat\"}", 31));
    // Kind, two bytes of name length, the name, four bytes of size and the data: 1 + 2 + 1 + 4 + 2
    // = 10. The literal is split before "ab" because those letters would otherwise be read as part
    // of the hex escape.
    EXPECT_EQ(sync_::file_record("x", "ab"), std::string("F\0\x01x\0\0\0\x02" "ab", 10));
}

// The sender's writer (files read straight into the pieces, several sealing threads) makes
// exactly the parts that `write_parts` makes of the same stream; a file that cannot be read,
// or is over the limit, leaves no trace in the stream.
TEST(DirectStream, ThePartWriterMakesTheSamePartsAsWriteParts) {
    TempDir dir;
    const auto key = test_key(3);
    const std::string id = hex(test_key(4));
    const fs::path files = dir.path / "bestanden";
    fs::create_directories(files / "map");
    // More than three pieces, so one file runs across several parts and shares the first and last
    // of them with other records. Values that change with the position make misplaced bytes
    // visible.
    std::string big(3 * sync_::PIECE_BYTES + 12345, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + i / 7);
    write_file(files / "groot.bin", big);
    write_file(files / "klein", "abc");
    write_file(files / "leeg", "");
    write_file(files / "te-groot", std::string(5000, 't'));
    const fs::path a = dir.path / "a", b = dir.path / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    std::string stream;
    std::uint64_t next = 1;
    std::optional<std::uint64_t> sizes[7];
    {
        // The writer lives in a block of its own and is gone before its parts are compared.
        sync_::PartWriter writer(key, id, a);
        writer.append(sync_::doc_record("kat.dabo", "Kat"));
        sizes[0] = writer.append_file("klein", files / "klein", 4096);
        sizes[1] = writer.append_file("groot.bin", files / "groot.bin", sync_::MAX_FILE_BYTES);
        // This file does not exist, the next one is a folder, and the one after that has 5000
        // bytes against a limit of 4096. Each gives an empty optional and adds no bytes, not even
        // a header, so the stream goes on as if it had not been asked for.
        sizes[2] = writer.append_file("weg", files / "bestaat-niet", 4096);
        sizes[3] = writer.append_file("map", files / "map", 4096);
        sizes[4] = writer.append_file("te-groot", files / "te-groot", 4096);
        // An empty file is a success of size 0, which the checks keep apart from the empty
        // optional of a refused one.
        sizes[5] = writer.append_file("leeg", files / "leeg", 4096);
        writer.append(sync_::doc_record("hond.dabo", "Hond"));
        // The same name as before, now under the second drawing: a name belongs to the drawing
        // record that came last.
        sizes[6] = writer.append_file("klein", files / "klein", 4096);
        writer.append("E");
        // Gives the number after the last part, the same value that write_parts leaves in `next`.
        const auto finished = writer.finish();
        ASSERT_TRUE(finished) << finished.error();
        next = *finished;
    }
    EXPECT_EQ(sizes[0], std::optional<std::uint64_t>(3));
    EXPECT_EQ(sizes[1], std::optional<std::uint64_t>(big.size()));
    for (int i : {2, 3, 4})
        EXPECT_FALSE(sizes[i]) << i;
    EXPECT_EQ(sizes[5], std::optional<std::uint64_t>(0));
    // The stream as it should be, put together by hand and without the three refused files. If one
    // of them had left a header behind, the parts would differ from that point on.
    stream = sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("klein", "abc") + sync_::file_record("groot.bin", big) +
             sync_::file_record("leeg", "") + sync_::doc_record("hond.dabo", "Hond") + sync_::file_record("klein", "abc") + "E";
    std::uint64_t expected_next = 1;
    ASSERT_TRUE(sync_::write_parts(key, id, b, stream, expected_next, true));
    ASSERT_EQ(next, expected_next);
    for (std::uint64_t n = 1; n < next; ++n)
        EXPECT_EQ(read_file(a / std::to_string(n)), read_file(b / std::to_string(n))) << n;
    // Equal counts would not show a stray extra part in the folder, so the next number is checked
    // as well.
    EXPECT_FALSE(fs::exists(a / std::to_string(next)));

    // A folder that cannot take the parts: the writer reports the system's text.
    sync_::PartWriter lost(key, id, dir.path / "bestaat-niet");
    lost.append("E");
    const auto failed = lost.finish();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), files::system_text(ENOENT));
}

// The sender's parts of a small gallery, opened by Python's AESGCM with the key alone; the
// files that must stay behind are not in the stream.
TEST_F(Direct, PartsOpenWithAnIndependentAesGcm) {
    const service::Info& info = service::test_service();
    (void)info;
    // With no local address the sender opens no port, which is why the port, the status text and
    // the offer's host are checked below for the relay case.
    sync_::set_lan_address_for_test(std::optional<std::string>());
    drawing(root / "kat.dabo", "Kat", {{"layers/1.png", "png-bytes"}, {"thumb.png", std::string(3u << 20, 'x')}});
    // One file just over the limit and one exactly at it: the limit itself is still allowed, so
    // only the first stays behind.
    drawing(root / "hond.dabo", "Hond",
            {{".verborgen", "no"}, {"a/b/c/d.png", "four parts"}, {"groot.bin", std::string(sync_::MAX_FILE_BYTES + 1, 'g')},
             {"precies.bin", std::string(sync_::MAX_FILE_BYTES, 'p')}});
    auto sender = sync_::prepare_send({root / "kat.dabo", root / "hond.dabo"}, [](std::string) {});
    ASSERT_TRUE(sender) << sender.error();
    EXPECT_EQ(sender->port, 0);
    EXPECT_EQ(sync_::sender_status(*sender), "Het gaat via de server (versleuteld).");
    // The parts folder sits directly in the temporary folder, which other users may be able to
    // list, so only its owner may have any rights on it.
    EXPECT_EQ(sender->folder.parent_path(), tmp);
    EXPECT_EQ((fs::status(sender->folder).permissions() & fs::perms::all), fs::perms::owner_all);
    // The key and id used from here on come from the offer's text and not from the sender object,
    // which shows that the text alone is enough to open the parts.
    const auto offer = sync_::parse_offer(sync_::offer_text(*sender));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->p, 0);
    EXPECT_EQ(offer->h, "");

    const fs::path out = dir.path / "uit";
    // Reads the format without any of the program's own code. The nonce is four zero bytes and the
    // part number as 64 bits big-endian; the id is the authenticated data. Parts 1 to parts - 1
    // are joined and walked record by record, and "E" must be the very last byte. The manifest's
    // size must equal the bytes of file data, without headers.
    static constexpr const char* script = R"(
import json, os, struct, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
folder, key, tid, out = sys.argv[1], bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3]), sys.argv[4]
aes = AESGCM(key)
def part(n):
    return aes.decrypt(b"\0\0\0\0" + struct.pack(">Q", n), open(os.path.join(folder, str(n)), "rb").read(), tid)
manifest = json.loads(part(0))
stream = b"".join(part(n) for n in range(1, manifest["parts"]))
at, doc, size = 0, None, 0
while True:
    kind = stream[at:at + 1]
    if kind == b"E":
        assert at + 1 == len(stream)
        break
    n = struct.unpack(">H", stream[at + 1:at + 3])[0]
    text = stream[at + 3:at + 3 + n].decode()
    at += 3 + n
    if kind == b"D":
        doc = json.loads(text)["id"]
        os.makedirs(os.path.join(out, doc))
    else:
        m = struct.unpack(">I", stream[at:at + 4])[0]
        path = os.path.join(out, doc, text)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").write(stream[at + 4:at + 4 + m])
        size += m
        at += 4 + m
assert size == manifest["size"], (size, manifest["size"])
print(json.dumps({"docs": manifest["docs"], "from": manifest["from"], "v": manifest["v"]}, sort_keys=True))
)";
    const std::string printed =
        tool_out("/usr/bin/python3", {"-c", script, sender->folder.string(), hex(offer->k), offer->b, out.string()});
    // Compared as parsed JSON, so spacing and member order do not matter. The drawings themselves
    // keep the order in which they were handed to prepare_send, which is not alphabetical.
    EXPECT_EQ(Json::parse(printed), Json::parse(R"({"docs":[{"id":"kat.dabo","name":"Kat"},{"id":"hond.dabo","name":"Hond"}],"from":"Tafel","v":1})"));
    // What stays behind: the dot file, the name of four parts and the file over 32 MiB.
    const fs::path expected = dir.path / "verwacht";
    // The expected result is the gallery itself less what stays behind, so a file that is wrongly
    // dropped or wrongly sent shows up as a difference.
    fs::copy(root, expected, fs::copy_options::recursive);
    fs::remove(expected / "hond.dabo" / ".verborgen");
    // The whole tree goes, not just its one file: the stream carries files and no folders, so
    // nothing would create the empty ones on the other side.
    fs::remove_all(expected / "hond.dabo" / "a");
    fs::remove(expected / "hond.dabo" / "groot.bin");
    const ToolRun diff = run_tool("/usr/bin/diff", {"-r", expected.string(), out.string()});
    EXPECT_EQ(diff.exit_code, 0) << diff.out;
    sync_::release_sender(*sender);
    EXPECT_FALSE(fs::exists(sender->folder));
}

TEST(DirectStream, AnEmptyListIsOnePartOfSeventeenBytes) {
    TempDir dir;
    FakeSystem system;
    // The sender's relay upload goes to the loopback service, not to the maker's host.
    service::test_service();
    system.set("TMPDIR", dir.path.string());
    system.set("HOSTNAME", "Tafel");
    sync_::set_lan_address_for_test(std::optional<std::string>());
    // Nothing to send still makes a stream of the single byte "E": 1 + 16 gives the 17 bytes, and
    // with the manifest that makes two parts.
    auto sender = sync_::prepare_send({}, [](std::string) {});
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->parts, 2u);
    EXPECT_EQ(fs::file_size(sender->folder / "1"), 17u);
    const auto manifest = sync_::open_part(sender->key, sender->id, 0, read_file(sender->folder / "0"));
    // The exact text can be compared because the JSON library writes members in alphabetical
    // order. The size is 0 although the stream has one byte: it counts file data only.
    EXPECT_EQ(manifest, std::optional<std::string>(R"({"docs":[],"from":"Tafel","parts":2,"size":0,"v":1})"));
    sync_::release_sender(*sender);
    // This test does not use the Direct fixture, so it has to take the override away itself or the
    // next test would run without a local address.
    sync_::set_lan_address_for_test(std::nullopt);
}

// ---- The offer

TEST(DirectOffer, ParseRules) {
    const std::string k = sync_::base64url(test_key(9));
    // A key of 32 bytes has 256 bits, and 43 characters of six bits hold 258. No padding is
    // written, and the last two bits are spare and must be zero.
    ASSERT_EQ(k.size(), 43u);
    const std::string b(64, 'a');
    auto offer = [&](const std::string& members) { return "Brimlet-direct:{" + members + "}"; };
    const std::string good = "\"b\":\"" + b + "\",\"k\":\"" + k + "\"";
    // Each refused text differs from the good one in a single respect: the prefix's case, padding
    // on the key, a capital or a wrong length in the id, a spare bit that is set, a character of
    // the other base64 alphabet, an array, or text after the closing brace. White space around the
    // whole is allowed. For the spare bit: this key's last character is "A", and "B" decodes to
    // the same bytes.
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {offer(good), true},
        {" \n\t" + offer(good) + "\r\n ", true},
        {"brimlet-direct:{" + good + "}", false},
        {offer("\"b\":\"" + b + "\",\"k\":\"" + k + "=\""), false},
        {offer("\"b\":\"" + std::string(63, 'a') + "A\",\"k\":\"" + k + "\""), false},
        {offer("\"b\":\"" + std::string(31, 'a') + "\",\"k\":\"" + k + "\""), false},
        {offer("\"b\":\"" + b + "\",\"k\":\"" + k.substr(0, 42) + "B\""), false}, // bits past the key
        {offer("\"b\":\"" + b + "\",\"k\":\"" + k.substr(0, 42) + "+\""), false},
        {"Brimlet-direct:[1]", false},
        {"Brimlet-direct:{" + good + "} x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sync_::parse_offer(c.text).has_value(), c.valid) << c.text;
    // Members that are present but out of range do not spoil an offer; they are brought into
    // range, as the next checks show.
    const auto p = sync_::parse_offer(offer(good + ",\"p\":70000,\"h\":\"192.168.1.5\",\"n\":\"" + std::string(50, 'x') + "\""));
    ASSERT_TRUE(p);
    // The port keeps its lowest 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(p->p, 4464);
    EXPECT_EQ(p->h, "192.168.1.5");
    // The name is cut to 40 characters.
    EXPECT_EQ(p->n, std::string(40, 'x'));
    EXPECT_EQ(p->k, test_key(9));
    // Only a private address of the local network is ever asked: anything else goes by relay.
    for (const char* h : {"8.8.8.8", "127.0.0.1", "evil.example/x?", "192.168.1.5:80", "10.0.0.01", "172.32.0.1"})
        EXPECT_EQ(sync_::parse_offer(offer(good + ",\"h\":\"" + h + "\""))->h, "") << h;
    // A negative port becomes 0, which means no local server, and does not wrap round to 65535.
    EXPECT_EQ(sync_::parse_offer(offer(good + ",\"p\":-1"))->p, 0);
    // An entry without a name gets an empty one, and an entry that is no object gives two empty
    // strings. The list keeps its length, so a bad entry still counts as one.
    const auto list = sync_::parse_doc_list(Json::parse(R"([{"id":"a.dabo"},5])"));
    EXPECT_EQ(list, (std::vector<std::pair<std::string, std::string>>{{"a.dabo", ""}, {"", ""}}));
}

// ---- The stream reader

TEST(DirectReader, RecordsSplitAnywhereComeOutWhole) {
    const std::string stream = sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", "{}") +
                               sync_::file_record("leeg", "") + "E" + "na het einde";
    // Runs up to and including the full size, so the first or the second piece is empty once, and
    // every place in a header, a length or the data is cut at some point.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        sync_::StreamReader reader;
        auto first = sync_::read_stream(reader, std::string_view(stream).substr(0, cut));
        ASSERT_TRUE(first);
        auto second = sync_::read_stream(reader, std::string_view(stream).substr(cut));
        ASSERT_TRUE(second);
        // Which call yields a record depends on the cut; only the joined list is the same for all
        // of them.
        std::vector<sync_::StreamEvent> all = *first;
        all.insert(all.end(), second->begin(), second->end());
        // The drawing, its two files and the end. The text after "E" must not produce a fifth
        // event or an error.
        ASSERT_EQ(all.size(), 4u) << cut;
        EXPECT_EQ(all[0].first, "kat.dabo");
        EXPECT_EQ(all[0].second, "Kat");
        EXPECT_EQ(all[1].second, "{}");
        EXPECT_EQ(all[2].kind, sync_::StreamEvent::Kind::File);
        EXPECT_EQ(all[2].second, "");
        EXPECT_EQ(all[3].kind, sync_::StreamEvent::Kind::End);
        EXPECT_TRUE(reader.ended);
        EXPECT_TRUE(sync_::read_stream(reader, "D")->empty()) << "nothing after the end";
    }
}

// The receiver writes a file from the pieces it came in while the reader goes on: the bytes a
// record points to must stay put however the pieces come, tiny ones gathered or large ones kept.
TEST(DirectReader, FilesKeepTheirBytesWhileLaterPiecesArrive) {
    // Both are longer than the smaller piece sizes below, so their data arrives in several slices,
    // while in the largest piece the whole stream lies in one.
    std::string big(200000, '\0'), middle(70000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + i / 251);
    for (std::size_t i = 0; i < middle.size(); ++i)
        middle[i] = static_cast<char>(i * 17 + 3);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"layers/1.png", big}, {"a", "xy"}, {"b", ""}, {"c", middle}, {"d", "z"}};
    std::string stream = sync_::doc_record("kat.dabo", "Kat");
    for (const auto& [name, data] : files)
        stream += sync_::file_record(name, data);
    stream += "E";
    // Piece sizes, taken in turn: tiny pieces are gathered, large ones are read where they lie.
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {3, 65535}, {65536}, {70001, 5}, {1u << 20}, {9, 100000, 1, 64 << 10}};
    for (const auto& sizes : patterns) {
        sync_::StreamReader reader;
        // Records are held back until the whole stream has been read. A view into a buffer that
        // was reused or freed in the meantime would then show wrong bytes.
        std::vector<sync_::StreamRecord> kept;
        std::size_t docs = 0, ends = 0;
        for (std::size_t at = 0, turn = 0; at < stream.size(); ++turn) {
            // The sizes are used in turn and start again after the last; the final piece is
            // clipped to what is left of the stream.
            const std::size_t n = std::min(sizes[turn % sizes.size()], stream.size() - at);
            // The piece is handed over and the test keeps no reference, so a record that points
            // into it has to keep it alive by itself.
            auto piece = std::make_shared<const std::string>(stream.substr(at, n));
            at += n;
            ASSERT_TRUE(sync_::read_stream_with(reader, std::move(piece), [&](std::span<sync_::StreamRecord> records) {
                for (sync_::StreamRecord& r : records) {
                    docs += r.kind == sync_::StreamEvent::Kind::Doc;
                    ends += r.kind == sync_::StreamEvent::Kind::End;
                    // The span is open to change, which allows a record to be moved out together
                    // with its hold on the pieces. Drawing and end records are only counted.
                    if (r.kind == sync_::StreamEvent::Kind::File) kept.push_back(std::move(r));
                }
            }));
        }
        EXPECT_EQ(docs, 1u);
        EXPECT_EQ(ends, 1u);
        EXPECT_TRUE(reader.ended);
        ASSERT_EQ(kept.size(), files.size()) << sizes[0];
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string data;
            // A file's data is a list of views whose order is the order of the bytes.
            for (std::string_view d : kept[i].data)
                data += d;
            EXPECT_EQ(kept[i].name, files[i].first);
            // Compared inside EXPECT_TRUE so that a failure prints the name and piece size and not
            // 200000 bytes of data.
            EXPECT_TRUE(data == files[i].second) << files[i].first << " in pieces of " << sizes[0];
        }
    }
}

// A file is written in several calls whatever its slices: one slice spanning many calls, slices
// cut at a call's end, more slices than one call takes, empty ones; an older, longer file goes.
TEST(DirectFiles, AreWrittenWholeFromAnySlices) {
    TempDir dir;
    // Long enough for every pattern below: the largest of them takes 1 MiB and 16 bytes from it.
    std::string bytes((1u << 20) + 16 + 70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 509);
    // The first pattern has no slices at all and must leave an empty file. The one with 3000
    // slices of one byte is there because Linux takes at most 1024 slices in one vectored write.
    const std::vector<std::vector<std::size_t>> patterns = {
        {}, {(1u << 20) + 16}, {65535, 3, 70000}, {0, 65536, 0, 1}, std::vector<std::size_t>(3000, 1), {1, 131072, 2}};
    for (const auto& sizes : patterns) {
        const fs::path path = dir.path / "f";
        write_file(path, bytes + bytes); // longer than any written below
        std::vector<std::string_view> slices;
        std::size_t at = 0;
        for (std::size_t n : sizes) {
            slices.push_back(std::string_view(bytes).substr(at, n));
            at += n;
        }
        ASSERT_TRUE(sync_::write_new_file(path, slices)) << sizes.size();
        // Comparing the whole content also catches an old tail: if the file were only overwritten
        // from its start, the earlier, longer bytes would follow.
        EXPECT_TRUE(read_file(path) == bytes.substr(0, at)) << sizes.size() << " slices, " << at << " bytes";
        fs::remove(path);
    }
}

TEST(DirectReader, RefusesWhatWouldLeaveTheDrawing) {
    // Makes a file header that announces `size` bytes and brings none: the four size bytes of an
    // empty record are dropped and the new value is written big-endian. A refusal must then come
    // from the header alone, before any data is waited for.
    auto header_of_size = [](std::uint32_t size) {
        std::string r = sync_::file_record("big.bin", "");
        r.resize(r.size() - 4);
        for (int s = 24; s >= 0; s -= 8)
            r.push_back(static_cast<char>(size >> s));
        return r;
    };
    const std::string doc = sync_::doc_record("kat.dabo", "Kat");
    // Drawing ids that climb out or are no JSON, file names that climb, are absolute or empty, a
    // size one over the limit, an unknown kind of record, and a file that comes before any drawing
    // with a name that is not UTF-8. That last one stops right after the name.
    const std::string cases[] = {
        sync_::doc_record("..", "x"),
        sync_::doc_record("../buiten", "x"),
        std::string("D\0\x03" "abc", 6),
        doc + sync_::file_record("../../buiten.txt", "x"),
        doc + sync_::file_record("/etc/passwd", "x"),
        doc + sync_::file_record("", "x"),
        doc + sync_::file_record("a/../../b", "x"),
        doc + header_of_size(static_cast<std::uint32_t>(sync_::MAX_FILE_BYTES) + 1),
        doc + "X",
        std::string("F\0\x02\xff\xfe", 5),
    };
    for (const std::string& c : cases) {
        // Each case gets a new reader, because a reader carries its place in the stream from one
        // call to the next.
        sync_::StreamReader reader;
        EXPECT_FALSE(sync_::read_stream(reader, c)) << Json(std::string(c.begin() + 3, c.end())).dump(-1, ' ', true, Json::error_handler_t::replace);
    }
    sync_::StreamReader reader;
    auto exact = sync_::read_stream(reader, doc + header_of_size(static_cast<std::uint32_t>(sync_::MAX_FILE_BYTES)));
    ASSERT_TRUE(exact) << "a file of exactly 32 MiB waits for its data";
    // Just the drawing: the file becomes an event once its data is complete.
    EXPECT_EQ(exact->size(), 1u);
}

// ---- Hostile or broken senders

TEST_F(Direct, BrokenOrHostileStreamsAreRefusedAndLeaveNothing) {
    const fs::path outside = dir.path / "buiten";
    fs::create_directories(outside);
    // The picture is large enough to spread the stream over more than one part, since the
    // reordering case needs a part 2 to swap with part 1.
    const std::string kat = sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", R"({"name":"Kat"})") +
                            sync_::file_record("layers/1.png", std::string(1500000, 'k'));
    const Json kat_docs = Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])");
    // What is done to the part files between writing and serving. None and NoEnd touch nothing,
    // because what is wrong there is already in the stream.
    enum class Damage { None, FlipTag, FlipManifest, DropLast, Swap, Replay, NoEnd };
    struct Case {
        const char* what;
        std::string stream;
        Damage damage;
        std::string expected;
    } cases[] = {
        {"wrong tag", kat + "E", Damage::FlipTag, "Een stuk kwam niet goed aan."},
        {"wrong manifest tag", kat + "E", Damage::FlipManifest, "Deze code past niet (meer). Maak op het andere toestel een nieuwe."},
        {"truncated", kat + "E", Damage::DropLast, "Ontvangen is onderbroken."},
        {"reordered", kat + "E", Damage::Swap, "Een stuk kwam niet goed aan."},
        {"replayed", kat + "E", Damage::Replay, "Een stuk kwam niet goed aan."},
        {"no end", kat, Damage::NoEnd, "Ontvangen is niet afgemaakt."},
        {"../ in a name", sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("../../buiten/x", "x") + "E",
         Damage::None, "Onbekende inhoud."},
        {"../ as the id", sync_::doc_record("../buiten", "Kat") + sync_::file_record("document.json", "{}") + "E",
         Damage::None, "Onbekende inhoud."},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts out as a correct sender for the given stream; the switch then damages it, and
        // serving begins only after that.
        HandSender sender(dir.path / ("delen" + std::to_string(round++)), c.stream, kat_docs);
        switch (c.damage) {
        case Damage::FlipTag: {
            std::string p = read_file(sender.folder / "1");
            // The last byte belongs to the tag, and one changed bit is enough to make the part
            // fail to open.
            p.back() ^= 1;
            write_file(sender.folder / "1", p);
            break;
        }
        case Damage::FlipManifest: {
            std::string p = read_file(sender.folder / "0");
            // Here a bit of the encrypted text changes and the tag stays as it was. It is the
            // manifest, so the probe fails and the message speaks of the code, not of a part.
            p[0] ^= 1;
            write_file(sender.folder / "0", p);
            break;
        }
        case Damage::DropLast:
            // The manifest still promises this part, so the receiver asks for it and gets nothing.
            fs::remove(sender.folder / std::to_string(sender.parts - 1));
            break;
        case Damage::Swap: {
            // Both are read before either is written. Each part is genuine and whole and only has
            // the wrong number, which the nonce gives away.
            const std::string one = read_file(sender.folder / "1"), two = read_file(sender.folder / "2");
            write_file(sender.folder / "1", two);
            write_file(sender.folder / "2", one);
            break;
        }
        case Damage::Replay: {
            // The same stream sealed for another transfer, served under this one's manifest.
            std::string s = c.stream;
            std::uint64_t next = 1;
            const fs::path again = dir.path / ("ander" + std::to_string(round));
            fs::create_directories(again);
            // Another key and another id, but the same number and the same contents: only the
            // sealing differs from the part it replaces.
            ASSERT_TRUE(sync_::write_parts(test_key(7), hex(test_key(8)), again, s, next, true));
            fs::copy_file(again / "1", sender.folder / "1", fs::copy_options::overwrite_existing);
            break;
        }
        case Damage::None:
        case Damage::NoEnd:
            break;
        }
        sender.serve();
        const auto result = receive(sender.offer());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(listing(root), std::vector<std::string>{}) << "no partial drawing in the gallery";
        EXPECT_EQ(listing(outside), std::vector<std::string>{});
        // Checked while the sender still runs; its own part files are under `dir`, outside `tmp`,
        // and do not show up here.
        EXPECT_EQ(listing(tmp), std::vector<std::string>{}) << "the work folder goes also after a failure";
    }
}

// What a receive may hold at most beside the test's own memory, whatever the peer sends: the
// parts fetched ahead (8 MB), the files waiting to be written (32 MB) and the manifest being
// read (16 MB). One-sided; a receive without its bounds held hundreds of megabytes.
constexpr std::uint64_t RECEIVE_MEMORY = 64u << 20;

// A peer cannot make the receiver work, fill the gallery or its memory without end: an offer of
// more parts than its size needs, or of too many drawings, is refused before anything is
// fetched, and a stream that goes past what was offered (drawings not on the list, more bytes
// of files) ends with the drawings offered before it placed and nothing of the rest.
TEST_F(Direct, AStreamBeyondItsOfferEnds) {
    const std::string too_big = "Dit aanbod is te groot of klopt niet.";
    const std::string beyond = "Er kwam meer dan aangeboden was. Ontvangen is gestopt.";
    const std::string kat = sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", R"({"name":"Kat"})");
    // Twenty well-formed drawings after the first one. The manifest lists only "kat.dabo", so each
    // of them goes beyond the offer.
    std::string more = kat;
    for (int i = 0; i < 20; ++i)
        more += sync_::doc_record("extra" + std::to_string(i) + ".dabo", "Extra") +
                sync_::file_record("document.json", R"({"name":"Extra"})");
    Json many = Json::array();
    for (int i = 0; i < 20001; ++i)
        many.push_back(Json{{"id", std::to_string(i) + ".dabo"}, {"name", "T"}});
    const Json one = Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])");
    struct Case {
        const char* what;
        std::string stream;
        Json docs, changed;
        std::string expected;
        std::vector<std::string> gallery;
    };
    const std::vector<std::string> just_kat{"kat.dabo", "kat.dabo/document.json"};
    // The gallery column follows from when a case fails. A bad manifest is refused before any part
    // of the stream is used, so nothing is placed. A stream that breaks its promise later leaves
    // the drawing that was already complete. In the last case 5000 bytes come against 100 offered
    // within the first drawing, so that one is not placed either.
    const Case cases[] = {
        {"parts 2^63", kat + "E", one, Json{{"parts", std::uint64_t{1} << 63}}, too_big, {}},
        {"more parts than the size needs", kat + "E", one, Json{{"parts", 40}}, too_big, {}},
        {"a size of its own beyond any gallery", kat + "E", one, Json{{"size", std::uint64_t{1} << 62}}, too_big, {}},
        {"too many drawings", kat + "E", many, Json::object(), too_big, {}},
        {"drawings not offered", more + "E", one, Json::object(), beyond, just_kat},
        {"a drawing twice", kat + kat + "E", one, Json::object(), beyond, just_kat},
        {"more file bytes than offered",
         sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", std::string(5000, ' ')) + "E", one,
         Json{{"size", 100}}, beyond, {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left "kat.dabo" here, which would make the next listing wrong.
        fs::remove_all(root);
        fs::create_directories(root);
        HandSender sender(dir.path / ("delen" + std::to_string(round++)), c.stream, c.docs, c.changed);
        sender.serve();
        // The peak is reset and read just before the receive, so the difference below is what the
        // receive added. The sender's thread runs in this same process, and what it uses while
        // serving counts as well.
        ASSERT_TRUE(reset_peak_memory());
        const auto before = peak_memory();
        const auto result = receive(sender.offer());
        const auto peak = peak_memory();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(listing(root), c.gallery);
        EXPECT_EQ(listing(tmp), std::vector<std::string>{});
        ASSERT_TRUE(before && peak);
        EXPECT_LT(*peak - *before, RECEIVE_MEMORY);
    }
}

// A manifest of a million drawings, or of fewer bytes but more values than any offer needs, is
// refused before it is read, holding no more than a receive may.
TEST_F(Direct, AManifestTooLargeToReadIsRefusedWithinTheMemoryOfAReceive) {
    const std::string kat = sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", R"({"name":"Kat"})");
    const Json one = Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])");
    // Writes the manifest as plain text instead of building a JSON tree. manifest_of(1, "T")
    // begins with {"docs":[{"id":"0.dabo","name":"T"}] and ends with a valid parts count and size,
    // so the length of the list is the one thing to object to.
    const auto manifest_of = [](std::size_t drawings, std::string_view pad) {
        std::string text = R"({"docs":[)";
        for (std::size_t i = 0; i < drawings; ++i)
            text += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i) + ".dabo\",\"name\":\"" + std::string(pad) + "\"}";
        return text + R"(],"from":"Tablet","parts":2,"size":100,"v":1})";
    };
    // The first is too long in bytes. The second has about 31 bytes per drawing, some 15.5 million
    // in all, which stays under the 16 MB allowed for reading a manifest and has to be refused for
    // its number of values.
    const struct {
        const char* what;
        std::size_t drawings;
        const char* pad;
    } cases[] = {{"a million drawings, 32 MB", 1000000, "T"}, {"half a million drawings, 14 MB", 500000, ""}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandSender sender(dir.path / ("groot" + std::to_string(round++)), kat + "E", one);
        {
            // Lives in a block of its own so that the text and its sealed copy are freed before
            // the memory is measured.
            const std::string manifest = manifest_of(c.drawings, c.pad);
            // Replaces the honest manifest under the right key and number, so it opens and reaches
            // the size checks.
            write_file(sender.folder / "0", *sync_::seal_part(sender.key, sender.id, 0, manifest));
        }
        sender.serve();
        ASSERT_TRUE(reset_peak_memory());
        const auto before = peak_memory();
        const auto result = receive(sender.offer());
        const auto peak = peak_memory();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Dit aanbod is te groot of klopt niet.");
        EXPECT_EQ(listing(root), std::vector<std::string>{});
        ASSERT_TRUE(before && peak);
        EXPECT_LT(*peak - *before, RECEIVE_MEMORY);
    }
}

// Every file a receive places, and every folder it changes, is on the disk before the drawing
// counts as received.
TEST_F(Direct, AReceivedDrawingIsOnTheDiskBeforeItCounts) {
    HandSender sender(dir.path / "delen",
                      sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", R"({"name":"Kat"})") +
                          sync_::file_record("layers/1/0_0.png", "tegel") + "E",
                      Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])"));
    sender.serve();
    // A receive killed half-way left its drawings in the clear: they go when the next begins.
    const fs::path staging = sync_::receive_staging_dir();
    EXPECT_EQ(fs::status(staging).permissions() & fs::perms::all, fs::perms::owner_all);
    // The rest of an earlier receive, with a drawing still in it, which the receive below has to
    // clear away.
    fs::create_directories(staging / "Brimlet-in-oud-abcdef" / "kat.dabo");
    write_file(staging / "Brimlet-in-oud-abcdef" / "kat.dabo" / "document.json", "{}");
    // Files may be flushed from several threads, so the list is guarded while the trace is on.
    std::mutex lock;
    std::vector<std::pair<files::Flushed, fs::path>> trace;
    // The callback holds references to the two locals above and must be taken away before they go
    // out of scope.
    files::set_flush_trace([&](files::Flushed what, const fs::path& path) {
        std::lock_guard guard(lock);
        trace.emplace_back(what, path);
    });
    const auto result = receive(sender.offer());
    // Done before the first ASSERT, since a failed one returns from the test at once and would
    // leave the callback pointing at dead variables.
    files::set_flush_trace({});
    ASSERT_TRUE(result) << result.error();
    // Looks at the end of the path only, because a staged file has a work folder in front whose
    // name the test does not know.
    auto flushed = [&](files::Flushed what, const std::string& tail) {
        return std::any_of(trace.begin(), trace.end(), [&](const auto& t) {
            return t.first == what && t.second.generic_string().ends_with(tail);
        });
    };
    // Empty means two things: the old leftover is gone and this receive has removed its own work
    // folder too.
    EXPECT_TRUE(fs::is_empty(staging));
    for (const auto& [what, path] : trace)
        if (what == files::Flushed::File) {
            EXPECT_TRUE(path.string().starts_with(staging.string() + "/")) << path << ": staged in the data folder";
        }
    EXPECT_TRUE(flushed(files::Flushed::File, "kat.dabo/document.json"));
    EXPECT_TRUE(flushed(files::Flushed::File, "kat.dabo/layers/1/0_0.png"));
    EXPECT_TRUE(flushed(files::Flushed::Folder, "kat.dabo/layers/1"));
    EXPECT_TRUE(flushed(files::Flushed::Folder, "kat.dabo"));
    ASSERT_FALSE(trace.empty());
    // Contents and inner folders are flushed first and the gallery folder last. After a power cut
    // the gallery can then lack the new name, but it cannot show a name whose contents never
    // reached the disk.
    EXPECT_EQ(trace.back(), std::pair(files::Flushed::Folder, root)) << "the gallery's new name last";
}

// A file that cannot be written ends the receive with the system's text, as soon as it is
// known: the drawings before it are in the gallery, its own drawing and the ones after it not.
TEST_F(Direct, AFileThatCannotBeWrittenEndsTheReceiveAfterTheDrawingsBeforeIt) {
    // The middle drawing has a file "x" and then a file "x/y", which would need "x" to be a
    // folder. That yields ENOTDIR whoever runs the test, where taking away write permission would
    // not stop root.
    const std::string stream =
        sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", R"({"name":"Kat"})") +
        sync_::file_record("layers/1.png", std::string(1500000, 'k')) + sync_::doc_record("hond.dabo", "Hond") +
        sync_::file_record("document.json", R"({"name":"Hond"})") + sync_::file_record("x", "file") +
        sync_::file_record("x/y", "under a file") + sync_::doc_record("vis.dabo", "Vis") +
        sync_::file_record("document.json", R"({"name":"Vis"})") + "E";
    HandSender sender(dir.path / "delen", stream,
                      Json::parse(R"([{"id":"kat.dabo","name":"Kat"},{"id":"hond.dabo","name":"Hond"},{"id":"vis.dabo","name":"Vis"}])"));
    sender.serve();
    const auto result = receive(sender.offer());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), files::system_text(ENOTDIR));
    // Nothing of "hond.dabo" is here although its document.json could be written: a drawing is
    // placed whole or not at all.
    EXPECT_EQ(listing(root), (std::vector<std::string>{"kat.dabo", "kat.dabo/document.json", "kat.dabo/layers", "kat.dabo/layers/1.png"}));
    EXPECT_EQ(listing(tmp), std::vector<std::string>{});
}

// A link where the drawing goes, and a link planted where a predictable work folder would be:
// neither is written through.
TEST_F(Direct, LinksAreNeverWrittenThrough) {
    const fs::path outside = dir.path / "buiten";
    fs::create_directories(outside);
    // The link has the name that the incoming drawing would take in the gallery.
    fs::create_directory_symlink(outside, root / "kat.dabo");
    const std::string id = hex(test_key(2));
    // HandSender uses the id of seed 2 as well, so this is the name that a work folder built from
    // the id alone would have.
    fs::create_directory_symlink(outside, tmp / ("Brimlet-in-" + id.substr(0, 16)));
    HandSender sender(dir.path / "delen",
                      sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("document.json", R"({"name":"Kat"})") + "E",
                      Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])"));
    sender.serve();
    const auto result = receive(sender.offer());
    // The links must not stop the transfer; it succeeds and avoids them.
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->size(), 1u);
    EXPECT_NE((*result)[0], root / "kat.dabo") << "placed beside the link as a new drawing";
    EXPECT_EQ(listing(outside), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_symlink(root / "kat.dabo"));
}

TEST_F(Direct, ManifestEdgesAndTheLocalServer) {
    // The smallest transfer: a stream of just the end mark, so parts 0 and 1 exist and the count
    // is 2.
    HandSender sender(dir.path / "delen", "E", Json::array());
    sender.serve();
    const std::string base = "http://127.0.0.1:" + std::to_string(sender.port);
    EXPECT_EQ(sync_::http_get(base + "/ping", std::chrono::seconds(3)), std::optional<std::string>("Brimlet"));
    // The number is parsed with a plus sign allowed, so "+0" is part 0.
    EXPECT_EQ(sync_::http_get(base + "/p/+0", std::chrono::seconds(3)), std::optional<std::string>(read_file(sender.folder / "0")));
    EXPECT_FALSE(sync_::http_get(base + "/p/2", std::chrono::seconds(3))) << "the part count itself";
    EXPECT_FALSE(sync_::http_get(base + "/p/-1", std::chrono::seconds(3)));
    // This is 2 to the power 64, one more than 64 bits can hold; it must be refused and not wrap
    // round to part 0.
    EXPECT_FALSE(sync_::http_get(base + "/p/18446744073709551616", std::chrono::seconds(3)));
    // So far only the manifest and refused requests went out, and none of that counts towards
    // being done.
    EXPECT_FALSE(sender.done->load());
    const auto result = receive(sender.offer());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(sync_::received_text(result->size()), "✓ 0 tekeningen staan nu in je galerij.");
    EXPECT_TRUE(sender.becomes_done()) << "the last part went out";
    EXPECT_EQ(sync_::received_text(1), "✓ 1 tekening staat nu in je galerij.");
}

// The local server answers connections side by side, so the last part can go out first.
TEST_F(Direct, TheSenderIsDoneOnlyOnceEveryPartWentOut) {
    // Two full pieces and a bit more: at least three parts of stream, so there are parts besides
    // the last one to hold back.
    const std::string picture(2 * sync_::PIECE_BYTES + 1000, 'x');
    HandSender sender(dir.path / "delen",
                      sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("layers/1.png", picture) + "E",
                      Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])"));
    ASSERT_GE(sender.parts, 4u);
    sender.serve();
    const std::string base = "http://127.0.0.1:" + std::to_string(sender.port);
    auto part = [&](std::uint64_t n) { return sync_::http_get(base + "/p/" + std::to_string(n), std::chrono::seconds(3)); };
    ASSERT_TRUE(part(sender.parts - 1));
    // The same part again: the sender has to keep track of which parts went out, since counting
    // answers would let repeats stand in for others.
    ASSERT_TRUE(part(sender.parts - 1));
    EXPECT_FALSE(sender.done->load()) << "only the last part went out, twice";
    // Stops before the last part, which has already gone. Part 0 is not fetched in this test, so
    // being done does not depend on the manifest.
    for (std::uint64_t n = 1; n + 1 < sender.parts; ++n)
        ASSERT_TRUE(part(n));
    EXPECT_TRUE(sender.becomes_done());
}

// A receiver that goes away in the middle of a part must not take the sending program with it
// (a send to a closed connection raises SIGPIPE, which ends a process by default).
TEST_F(Direct, AReceiverThatHangsUpMidPartLeavesTheSenderServing) {
    const std::string picture(3 * sync_::PIECE_BYTES, 'x');
    HandSender sender(dir.path / "delen",
                      sync_::doc_record("kat.dabo", "Kat") + sync_::file_record("layers/1.png", picture) + "E",
                      Json::parse(R"([{"id":"kat.dabo","name":"Kat"}])"));
    sender.serve();
    for (int round = 0; round < 4; ++round) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connecting, so that the kernel on this side cannot take in the whole part and
        // the server is still sending when the connection goes.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(sender.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::string request = "GET /p/1 HTTP/1.1\r\n\r\n";
        // This side must not raise SIGPIPE either, since sender and receiver share one process
        // here.
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        char first[512];
        // Waits for the first bytes, which shows that the server has begun its answer before the
        // hang-up.
        EXPECT_GT(::recv(fd, first, sizeof first, 0), 0);
        // Hung up with most of the part still to come: the server's next send fails.
        const linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(fd);
    }
    // Still answering: the ping waits its turn behind the failed sends, which a busy machine
    // may take a while over, so only a generous limit.
    const std::string base = "http://127.0.0.1:" + std::to_string(sender.port);
    EXPECT_EQ(sync_::http_get(base + "/ping", std::chrono::seconds(60)), std::optional<std::string>("Brimlet"));
}

// ---- Two processes

// The sending process of the test below: started by it with BRIMLET_DIRECT_CHILD set.
TEST(DirectChild, Sender) {
    // The variable names the shared folder and also tells a spawned run from an ordinary one, in
    // which this test skips itself.
    const char* where = std::getenv("BRIMLET_DIRECT_CHILD");
    if (!where) GTEST_SKIP() << "started only by TwoProcesses";
    const fs::path folder = where;
    FakeSystem system;
    // The child gets a home and a temporary folder of its own below the shared folder, so the two
    // processes meet only through the offer file and the transfer.
    system.set("HOME", (folder / "zender").string());
    system.set("XDG_DATA_HOME", (folder / "zender" / "data").string());
    system.set("HOSTNAME", "Zender");
    system.set("TMPDIR", (folder / "zender-tmp").string());
    (void)service::test_service();
    // Only whether the variable is present matters, not its value.
    const bool relay = std::getenv("BRIMLET_DIRECT_RELAY") != nullptr;
    sync_::set_lan_address_for_test(relay ? std::optional<std::string>() : std::optional<std::string>("127.0.0.1"));
    std::vector<fs::path> list;
    for (const auto& e : fs::directory_iterator(folder / "galerij"))
        list.push_back(e.path());
    // The directory iterator gives no fixed order; sorting makes the order of the drawings in the
    // stream the same each time.
    std::sort(list.begin(), list.end());
    auto sender = sync_::prepare_send(list, [](std::string) {});
    ASSERT_TRUE(sender) << sender.error();
    // Written under another name and then renamed, because the parent waits for "aanbod" to appear
    // and reads it at once. A rename within one folder is a single step, so the parent cannot see
    // half a file.
    write_file(folder / "aanbod.tmp", sync_::offer_text(*sender));
    fs::rename(folder / "aanbod.tmp", folder / "aanbod");
    // 1200 rounds of 100 ms: at most two minutes of waiting for the receiver.
    for (int i = 0; i < 1200 && !sender->done->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(sender->done->load());
    sync_::release_sender(*sender);
    // The serving threads see the stop flag within a round before the process ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

TEST_F(Direct, AGalleryMovesBetweenTwoProcessesOverLoopbackAndThroughTheRelay) {
    (void)service::test_service();
    for (const bool relay : {false, true}) {
        SCOPED_TRACE(relay ? "relay" : "loopback");
        // A folder per round, so the offer left by the first round cannot be taken for that of the
        // second.
        const fs::path shared = dir.path / (relay ? "relay" : "lan");
        const fs::path gallery = shared / "galerij";
        drawing(gallery / "kat.dabo", "Kat", {{"layers/1.png", std::string(2'500'000, 'k')}, {"thumb.png", "t"}});
        drawing(gallery / "hond.dabo", "Hond", {{"layers/2.png", "hond"}});
        // A drawing without files of its own, so only its document.json has to arrive.
        drawing(gallery / "leeg.dabo", "Leeg", {});
        fs::create_directories(shared / "zender-tmp");
        // The child is this same test program, told by its filter to run just the sending test.
        const std::string program = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {program, "--gtest_filter=DirectChild.Sender"};
        std::vector<std::string> env_strings = {"BRIMLET_DIRECT_CHILD=" + shared.string()};
        // Added before any pointer is taken below: growing the vector afterwards could move the
        // strings and leave the pointers dangling.
        if (relay) env_strings.push_back("BRIMLET_DIRECT_RELAY=1");
        // posix_spawn wants arrays of char pointers that end in a null pointer. They point into
        // `args`, `env_strings` and this process's own environment, which must stay unchanged
        // until the call.
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        for (auto& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        // 600 rounds of 50 ms: up to half a minute for the child to start and seal its parts.
        for (int i = 0; i < 600 && !fs::exists(shared / "aanbod"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto offer = sync_::parse_offer(read_file(shared / "aanbod"));
        ASSERT_TRUE(offer);
        // Port 0 stands for the relay, so this shows that each round really takes the route it is
        // meant to test.
        EXPECT_EQ(offer->p == 0, relay);
        auto probed = sync_::probe_offer(*offer, [](std::string) {});
        ASSERT_TRUE(probed) << probed.error();
        EXPECT_EQ(probed->first.lan.has_value(), !relay);
        EXPECT_EQ(probed->second.from, "Zender");
        // The first round's drawings would otherwise still be here, and the second round's would
        // have to be placed beside them.
        fs::remove_all(root);
        fs::create_directories(root);
        const auto placed = sync_::receive_drawings_in(root, probed->first, probed->second, [](std::string) {});
        ASSERT_TRUE(placed) << placed.error();
        EXPECT_EQ(placed->size(), 3u);
        // Compares names and contents in both directions, so a lost, added or altered file is
        // noticed.
        const ToolRun diff = run_tool("/usr/bin/diff", {"-r", gallery.string(), root.string()});
        EXPECT_EQ(diff.exit_code, 0) << diff.out;
        // Waiting for the child comes before looking at its temporary folder, which it clears only
        // at its end. The exit status is 0 only if its own checks held as well.
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sender saw the transfer end";
        EXPECT_EQ(listing(shared / "zender-tmp"), std::vector<std::string>{}) << "the sender's parts are gone";
    }
}

} // namespace
