// The web API's rules that need no server: the base, the messages, the common fields.
#include <gtest/gtest.h>

#include "fake_system.h"
#include "i18n.h"
#include "net.h"
#include "store.h"
#include "temp_dir.h"

using net::ApiReply;
using net::Json;

namespace {

// Puts the process in one language with a data directory of its own, for the life of the object.
// The destructor's body runs before its members are destroyed, so the resets there still happen
// while the directory and the settings exist.
struct Lang {
    TempDir dir;
    FakeSystem system;
    explicit Lang(const char* code) {
        system.set("XDG_DATA_HOME", dir.path.string());
        system.set("DABO_LANG", code);
        // Both settings come before the resets, so nothing that is read again after a reset can
        // pick up the values of an earlier test.
        store::reset_for_test();
        i18n::reset_for_test();
    }
    ~Lang() {
        store::reset_for_test();
        i18n::reset_for_test();
    }
};

} // namespace

TEST(ApiBase, TakesOnlyATrustedHttpsOverride) {
    FakeSystem system;
    const std::string production = "https://api.brimlet.example/wp-json/dabo/v1";
    EXPECT_EQ(net::api_base(), production);
    // All trailing slashes go, and the host matches in any case but comes back as it was written.
    // Plain http, a foreign host, an explicit port, an empty value or a 0xff byte in the path give
    // the production base, not an error.
    const std::pair<std::string, std::string> cases[] = {
        {"https://test.brimlet.example/wp-json/dabo/v1///", "https://test.brimlet.example/wp-json/dabo/v1"},
        {"https://BRIMLET.example", "https://BRIMLET.example"},
        {"http://test.brimlet.example/wp-json/dabo/v1", production},
        {"https://elders.example/wp-json/dabo/v1", production},
        {"https://test.brimlet.example:8443/x", production},
        {"", production},
        {"https://test.brimlet.example/wp-json/\xff", production},
    };
    for (const auto& [value, want] : cases) {
        // The base was already asked for above, so the rows pass only if the setting is read on
        // every call.
        system.set("DABO_API_URL", value);
        EXPECT_EQ(net::api_base(), want) << value;
    }
}

TEST(ErrorText, ChoosesTheMessageByTheFirstRuleThatMatches) {
    Lang nl("nl");
    struct Case {
        std::uint16_t status;
        std::optional<Json> json;
        std::string want;
    };
    // Status 0 beats any message, and 404 without a body or with rest_no_route beats the server's
    // text. Otherwise a message is trimmed at its ends only, and a blank or non-string one counts
    // as absent. Success needs a 2xx status and a boolean true: 200 with "true" fails, and so does
    // 302 with true.
    const Case cases[] = {
        {0, std::nullopt, "Geen verbinding met de Brimlet-server. Staat internet aan?"},
        {0, Json{{"message", "genegeerd"}}, "Geen verbinding met de Brimlet-server. Staat internet aan?"},
        {1, std::nullopt, "De leraar deed er te lang over. Probeer het nog eens."},
        {404, std::nullopt, "Dit staat nog niet aan op de Brimlet-server."},
        {404, Json{{"code", "rest_no_route"}, {"message", "No route"}}, "Dit staat nog niet aan op de Brimlet-server."},
        {404, Json{{"code", "other"}, {"message", " Weg. "}}, "Weg."},
        {404, Json::array(), "De leraar is even niet bereikbaar (fout 404). Probeer het straks nog eens."},
        {500, Json{{"message", "  Even   rustig  \n"}}, "Even   rustig"},
        {500, std::nullopt, "De leraar is even niet bereikbaar (fout 500). Probeer het straks nog eens."},
        {500, Json{{"message", "   "}}, "De leraar is even niet bereikbaar (fout 500). Probeer het straks nog eens."},
        {500, Json{{"message", 7}}, "De leraar is even niet bereikbaar (fout 500). Probeer het straks nog eens."},
        {429, Json{{"message", "Morgen pas."}}, "Morgen pas."},
        {429, Json::object(), "Voor vandaag is het even op. Morgen weer!"},
        {200, Json{{"ok", false}}, "De leraar is even niet bereikbaar (fout 200). Probeer het straks nog eens."},
        {200, Json{{"ok", "true"}}, "De leraar is even niet bereikbaar (fout 200). Probeer het straks nog eens."},
        {200, Json{{"ok", false}, {"message", "Nee."}}, "Nee."},
        {302, Json{{"ok", true}}, "De leraar is even niet bereikbaar (fout 302). Probeer het straks nog eens."},
    };
    for (const Case& c : cases) {
        // The reply takes the body first and the status second, the reverse of the table's
        // columns.
        auto r = net::error_text(ApiReply{c.json, c.status}, "De leraar");
        ASSERT_FALSE(r) << c.status;
        EXPECT_EQ(r.error(), c.want) << c.status;
    }
    const Json good{{"ok", true}, {"text", "Mooi!"}};
    // Success returns the whole object, "ok" included, and 201 counts as well as 200.
    auto r = net::error_text(ApiReply{good, 201}, "De leraar");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, good);
}

// The caller's name goes into the translated sentence unchanged, while the text for status 0 stays
// Dutch even in English.
TEST(ErrorText, TranslatesOnlyTheTemplates) {
    Lang en("en");
    EXPECT_NE(net::error_text(ApiReply{std::nullopt, 1}, "X").error().find("X"), std::string::npos);
    EXPECT_NE(net::error_text(ApiReply{std::nullopt, 1}, "X").error(),
              "X deed er te lang over. Probeer het nog eens.");
    EXPECT_EQ(net::error_text(ApiReply{std::nullopt, 0}, "X").error(),
              "Geen verbinding met de Brimlet-server. Staat internet aan?");
}

// The given install id replaces "oud", but a "lang" already present stays "de" although the
// language is nl. A null body becomes an object with both fields.
TEST(CommonFields, InstallAlwaysLangUnlessGiven) {
    Lang nl("nl");
    Json a = net::add_common_fields(Json{{"install", "oud"}, {"lang", "de"}, {"x", 1}}, "abcdefgh-1");
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(a, (Json{{"install", "abcdefgh-1"}, {"lang", "de"}, {"x", 1}}));
    EXPECT_EQ(net::add_common_fields(Json(), "abcdefgh-1"), (Json{{"install", "abcdefgh-1"}, {"lang", "nl"}}));
}

TEST(ParseJson, RefusesWhatIsNotJsonOrTooDeep) {
    EXPECT_FALSE(net::parse_json("{\"ok\":tru"));
    EXPECT_FALSE(net::parse_json(""));
    // The limit is exact: 257 nested arrays are refused, 256 are accepted.
    EXPECT_FALSE(net::parse_json(std::string(257, '[') + std::string(257, ']')));
    EXPECT_TRUE(net::parse_json(std::string(256, '[') + std::string(256, ']')));
    // Brackets inside strings do not count.
    EXPECT_TRUE(net::parse_json("[\"" + std::string(1000, '[') + "\\\"\"]"));
}
