// Login by e-mail code and the stored token, against the loopback test service.
#include "account.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "fake_system.h"
#include "i18n.h"
#include "logging.h"
#include "service/service_fixture.h"
#include "store.h"
#include "temp_dir.h"
#include "update.h"

namespace fs = std::filesystem;

namespace {

// Everything the program logs during the test, to check that no token reaches it.
std::mutex log_lock;
std::string program_log;
// The sink for the logger. It adds one line of target and message per call and drops the level, so
// the token search in the tests covers whatever level reaches it. The lock is needed because the
// tests read and clear the same string.
void capture(logging::Level, std::string_view target, std::string_view message) {
    std::lock_guard guard(log_lock);
    program_log += std::string(target) + " " + std::string(message) + "\n";
}

// The fixture gives each test its own data folder, environment and address. The members are built
// before the constructor body, which needs dir for XDG_DATA_HOME, and are destroyed after the
// destructor body, so the resets there still run with the folder and the fake system in place.
struct Account : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    const service::Info& info = service::test_service();
    // An address of this test alone: the service keeps codes and tokens for all its clients.
    std::string local = "m" + std::to_string(::getpid()) +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();

    Account() {
        system.set("XDG_DATA_HOME", dir.path.string());
        system.set("DABO_LANG", "nl");
        system.set("HOSTNAME", "tekentafel");
        // The resets follow the environment settings, so that what the store and the translations
        // load from here on belongs to this test's folder and to Dutch, the language of the texts
        // expected below.
        store::reset_for_test();
        i18n::reset_for_test();
        // The tests look for the token in token_file(), so it has to be kept in that file and not
        // in the desktop's secret service.
        account::use_secret_service(false);
        logging::set_sink({capture, nullptr});
        // The sink is already active here, so clearing the text needs the lock too.
        std::lock_guard guard(log_lock);
        program_log.clear();
    }
    ~Account() override {
        logging::set_sink({});
        // A test may have routed the service to another port. The service information is shared,
        // so without this the next test would start with that route.
        service::route_to(info, info.port);
        store::reset_for_test();
        i18n::reset_for_test();
    }
    std::string email() const { return local + "@voorbeeld.nl"; }
    fs::path token_file() const { return update::app_data_dir() / "licentie-token"; }
    // The service's log and the program's log, together.
    std::string logs() {
        std::lock_guard guard(log_lock);
        return service::log_text() + program_log;
    }
};

// Gives the permission bits as three octal digits: the mask drops the file type, so a regular file
// with mode 0100600 gives "600". The struct starts zeroed, so a path that does not exist gives
// "000".
std::string mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03o", st.st_mode & 0777);
    return buf;
}

} // namespace

TEST(AccountRules, EmailAddresses) {
    // Whitespace around an address is accepted. The refused cases cover a domain without a dot, an
    // empty part before the @, a dot at either end of the domain, a second @, and a space inside,
    // including the no-break space.
    const std::pair<const char*, bool> cases[] = {
        {"  juf@school.nl \t", true},  {"a@b.c", true},          {"juf@schoolnl", false},
        {"@school.nl", false},         {"juf@.school.nl", false}, {"juf@school.nl.", false},
        {"juf@@school.nl", false},     {"juf@sch@ool.nl", false}, {"juf @school.nl", false},
        {"juf@school.\u00a0nl", false}, {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(account::is_valid_email(text), valid) << text;
}

TEST(AccountRules, TokensAndDeviceNames) {
    // A token has 16 to 200 characters after trimming, so 15 and 201 are the nearest lengths
    // refused. The text with the hyphen is exactly 16 long and fails on that character alone.
    EXPECT_FALSE(account::valid_token(std::string(15, 'a')));
    EXPECT_FALSE(account::valid_token("abcdefgh-ijklmno"));
    EXPECT_FALSE(account::valid_token(std::string(201, 'a')));
    EXPECT_FALSE(account::valid_token("abcdefghijklmnop\xff"));
    EXPECT_EQ(account::valid_token(" \nabcdefghijklmnop\t"), "abcdefghijklmnop");
    EXPECT_EQ(account::valid_token(std::string(200, 'Z')), std::string(200, 'Z'));

    FakeSystem system;
    system.set("COMPUTERNAME", std::string(45, 'x') + "\u00e9\u00e9\u00e9\u00e9\u00e9");
    EXPECT_EQ(account::device_name(), std::string(40, 'x'));
    // Trimming comes before the cut, and the cut counts characters, not bytes. Without the spaces
    // there are 38 + 3 = 41 characters, so one é goes; the 40 that remain take 42 bytes. Cutting
    // first would have spent two places on the spaces.
    system.set("COMPUTERNAME", "  " + std::string(38, 'y') + "\u00e9\u00e9\u00e9");
    EXPECT_EQ(account::device_name(), std::string(38, 'y') + "\u00e9\u00e9");
    system.set("COMPUTERNAME", "");
    EXPECT_EQ(account::device_name(), "Linux-pc");
    system.unset("COMPUTERNAME");
    system.set("HOSTNAME", " atelier ");
    EXPECT_EQ(account::device_name(), "atelier");
}

TEST_F(Account, LoginStoresTheTokenPrivatelyAndLogoutForgetsIt) {
    // The spaces around the address here and around the code in the next call are deliberate: the
    // stored address and the hash of the code are compared below without them.
    ASSERT_TRUE(account::request_code(" " + email() + " "));
    ASSERT_TRUE(account::login(email(), " 123456 "));
    const std::optional<std::string> token = account::load_token();
    ASSERT_TRUE(token);
    EXPECT_EQ(store::get("licentie_email"), email());
    EXPECT_EQ(mode_of(token_file()), "600");
    EXPECT_EQ(mode_of(update::app_data_dir()), "700");
    // The file holds the bare token, with no newline or other text around it.
    EXPECT_EQ(read_file(token_file()), *token);

    // The login request described the device.
    bool described = false;
    // The log also holds requests of other tests, so only logins with this test's address count.
    // The code appears in it as a hash, which is why the comparison below hashes "123456" as well.
    for (const auto& r : service::logged_requests()) {
        if (r["path"] != "/wp-json/dabo/v1/account/login" || r["body"]["email"] != email()) continue;
        described = r["body"]["device_name"] == "tekentafel" && r["body"]["platform"] == "linux" &&
                    r["body"]["app"] == "Brimlet" && r["body"]["install"] == update::install_id() &&
                    r["body"]["code"] == "sha256:" + update::sha256_hex("123456");
    }
    EXPECT_TRUE(described);

    account::logout();
    EXPECT_FALSE(account::load_token());
    EXPECT_FALSE(fs::exists(token_file()));
    // The address stays for the next login.
    EXPECT_EQ(store::get("licentie_email"), email());
    // The service heard of the logout, under the token's hash only.
    const std::string all = logs();
    // This must hold for the next check to mean something: an empty log would not contain the
    // token either.
    EXPECT_NE(all.find("sha256:" + update::sha256_hex(*token)), std::string::npos);
    EXPECT_EQ(all.find(*token), std::string::npos);
}

TEST_F(Account, RefusedLoginsStoreNothing) {
    struct Case {
        std::string name;
        std::string code;
        std::string want;
    };
    // The name becomes the mailbox and selects how the test service answers; an empty one uses the
    // ordinary address. The last three cases send the code that logs in elsewhere and still fail
    // because of the answer. The first two send the same wrong code but expect different texts.
    const Case cases[] = {
        {"", "654321", "Die code klopt niet."},
        {"melding", "654321", "Die code is verlopen."},
        {"html500", "123456", "Die code klopt niet."},
        {"zondertoken", "123456", "Die code klopt niet."},
        {"slechttoken", "123456", "Die code klopt niet."},
    };
    for (const Case& c : cases) {
        const std::string address = c.name.empty() ? email() : c.name + "@" + local + ".nl";
        ASSERT_TRUE(account::request_code(address));
        auto r = account::login(address, c.code);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.want) << c.name;
        EXPECT_FALSE(fs::exists(token_file())) << c.name;
        // Requesting a code succeeded just before, so this also shows that the address is not
        // stored until a login succeeds.
        EXPECT_TRUE(store::get("licentie_email").is_null()) << c.name;
    }
    EXPECT_EQ(account::request_code("stil@" + local + ".nl").error(), "Dat lukte niet. Probeer het straks nog eens.");
    EXPECT_EQ(account::request_code("zonder-apenstaart").error(), "Dat e-mailadres klopt niet.");
}

TEST_F(Account, AFailedTokenWriteIsReportedNotLoggedIn) {
    ASSERT_TRUE(account::request_code(email()));
    // A folder in the token file's place cannot be replaced, whoever runs the test.
    fs::create_directories(token_file() / "bezet");
    auto r = account::login(email(), "123456");
    ASSERT_FALSE(r);
    // Only the fixed start is compared, as the text after the colon depends on the cause of the
    // failure.
    EXPECT_TRUE(r.error().starts_with("De login kon niet bewaard worden: ")) << r.error();
    EXPECT_FALSE(account::load_token());
    EXPECT_TRUE(store::get("licentie_email").is_null());
}

TEST_F(Account, DeleteNeedsATokenAndTheServicesYes) {
    EXPECT_EQ(account::delete_account().error(), "Log eerst in.");

    // A token the service does not know: its message, and the token stays.
    ASSERT_TRUE(account::save_token("onbekendtoken1234567"));
    EXPECT_EQ(account::delete_account().error(), "Onbekende login.");
    EXPECT_EQ(account::load_token(), "onbekendtoken1234567");

    // This login replaces the unknown token saved above with one the service issued, so that the
    // deletion can succeed.
    ASSERT_TRUE(account::request_code(email()));
    ASSERT_TRUE(account::login(email(), "123456"));
    EXPECT_TRUE(account::delete_account());
    EXPECT_FALSE(account::load_token());
}

TEST_F(Account, WithoutNetworkLogoutStillForgetsTheToken) {
    ASSERT_TRUE(account::save_token("ditiseenlangtoken1234"));
    // From here on requests fail to connect. The three calls below must report that and leave the
    // token alone; only the logout removes it.
    service::route_to(info, info.untrusted_port);
    EXPECT_EQ(account::request_code(email()).error(), "Geen verbinding met de Brimlet-server. Staat internet aan?");
    EXPECT_EQ(account::login(email(), "123456").error(), "Geen verbinding met de Brimlet-server. Staat internet aan?");
    EXPECT_EQ(account::delete_account().error(), "Geen verbinding met de Brimlet-server. Staat internet aan?");
    EXPECT_TRUE(account::load_token());
    account::logout();
    EXPECT_FALSE(account::load_token());
    EXPECT_EQ(logs().find("ditiseenlangtoken1234"), std::string::npos);
}

TEST_F(Account, TheStoredTokenIsReadByItsRule) {
    // The same rule as for valid_token, applied to the file: a trailing newline is trimmed, 15
    // characters are too few, and a hyphen or bytes outside the allowed characters make the whole
    // content invalid.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"abcdefghijklmnop\n", "abcdefghijklmnop"},
        {"abcdefghijklmno", std::nullopt},
        {"abcdefgh-jklmnop", std::nullopt},
        {"\xff\xfe" + std::string(20, 'a'), std::nullopt},
    };
    for (const auto& [content, want] : cases) {
        write_file(token_file(), content);
        EXPECT_EQ(account::load_token(), want);
        // An invalid file stays where it is.
        EXPECT_EQ(read_file(token_file()), content);
    }
    // A token is replaced whole, never written through a link in its place.
    fs::remove(token_file());
    const fs::path elsewhere = dir.path / "elders";
    write_file(elsewhere, "blijft");
    // create_symlink fails when the path exists, so the file of the last case had to be removed
    // first.
    fs::create_symlink(elsewhere, token_file());
    ASSERT_TRUE(account::save_token("nieuwtoken12345678"));
    EXPECT_EQ(read_file(elsewhere), "blijft");
    EXPECT_EQ(account::load_token(), "nieuwtoken12345678");
}
