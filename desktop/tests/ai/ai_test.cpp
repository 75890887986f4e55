// The teacher's AI without the network: the consent gate, the helpers the requests share, the
// request bodies of the kinds, the report form and the judgement of a drawing with its stars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "ai.h"
#include "utf8.h"
#include "app_fixture.h"
#include "image.h"
#include "io.h"
#include "probe.h"
#include "teacher.h"
#include "textcase.h"

using ai::Json;

// ---- The consent gate

struct ConsentGate : AppFixture {
    // Clears any report form at the start, so a test that finds one open has opened it itself.
    ConsentGate() {
        start_bare();
        ai::report_form(*app).reset();
    }
    int runs = 0;
    std::string last;
    // The closure copies the name but holds a pointer to the fixture, so it may only run while the
    // test lives.
    std::function<void(main_::App&)> make_action(std::string name) {
        return [this, name](main_::App&) {
            ++runs;
            last = name;
        };
    }
};

// There is one parking place, not a queue: "les" overwrites "vraag", so a yes after two asks gives
// one run and not two.
TEST_F(ConsentGate, WithoutConsentTheActionWaitsAndOnlyTheLastOneRunsAfterYes) {
    ai::through_consent(*app, make_action("vraag"));
    ai::through_consent(*app, make_action("les"));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    ai::agree(*app);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(last, "les");
    EXPECT_FALSE(app->teacher.ai_consent_pending);
    // The slot must be emptied along with the flag, or the closure of an action that has already
    // run would stay parked.
    EXPECT_FALSE(app->teacher.ai_parked_action);
    // The comparison with a JSON boolean matters, because has_consent accepts no other type that
    // merely looks like yes.
    EXPECT_EQ(store::get("ai_toestemming"), Json(true));
    // Once given, the gate lets every action through at once.
    ai::through_consent(*app, make_action("meekijken"));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(app->teacher.ai_consent_pending);
}

TEST_F(ConsentGate, NoDropsTheActionAndTheNextAskShowsTheDialogAgain) {
    ai::through_consent(*app, make_action("vraag"));
    ai::decline(*app);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(app->teacher.ai_consent_pending);
    EXPECT_FALSE(app->teacher.ai_parked_action);
    // A refusal is not remembered. The key stays null instead of becoming false, and the next
    // request parks its action and asks again.
    EXPECT_TRUE(store::get("ai_toestemming").is_null());
    ai::through_consent(*app, make_action("vraag"));
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    EXPECT_EQ(runs, 0);
}

TEST_F(ConsentGate, OnlyTheBooleanTrueCounts) {
    // Each value is close to a yes or is empty in its own way. The string "true" and the number 1
    // would slip through a loose conversion to bool.
    for (const Json& v : {Json("true"), Json(1), Json(nullptr), Json(false), Json::object()}) {
        store::set("ai_toestemming", v);
        EXPECT_FALSE(ai::has_consent()) << v.dump();
    }
    store::set("ai_toestemming", true);
    EXPECT_TRUE(ai::has_consent());
    // A withdrawal counts at the next send.
    store::set("ai_toestemming", false);
    EXPECT_FALSE(ai::has_consent());
}

TEST_F(ConsentGate, WithoutConsentACallSendsNothing) {
    const auto r = ai::call("leraar", Json::object(), std::chrono::seconds(1));
    ASSERT_FALSE(r);
    // The error value is checked as well, because a failed connection would also give an empty
    // result. NO_CONSENT shows that the call stopped at the gate.
    EXPECT_EQ(r.error(), ai::NO_CONSENT);
}

TEST_F(ConsentGate, TheDialogsDrawInAFrameAndStayUntilAnswered) {
    use_app_gui(ImVec2(1024, 768));
    ai::through_consent(*app, make_action("vraag"));
    ai::open_ai_report(*app, "leraar", "vraag", "antwoord", "");
    // The second frame shows that drawing the dialogs does not use them up: the pending flag and
    // the form must both outlast it.
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        ui::begin_layout();
        ai::teacher_dialogs(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    }
    // ImGui takes a window's id from the ### onwards, so this lookup does not depend on any title
    // text in front of it.
    EXPECT_TRUE(ui::probe::find_window("###AI gebruiken?"));
    EXPECT_TRUE(ui::probe::find_window("###⚑ Melden"));
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    EXPECT_TRUE(ai::report_form(*app));
}

// ---- The report form

TEST_F(ConsentGate, AReportIsCutInCharactersAndASecondFormReplacesTheFirst) {
    ai::open_ai_report(*app, "leraar", "eerste", "", "");
    std::string prompt;
    // Two-byte characters tell a cut in characters from a cut in bytes: the 250 make 500 bytes,
    // and cutting at 200 bytes would keep only 100 of them.
    for (int i = 0; i < 250; ++i) prompt += "é";
    ai::open_ai_report(*app, "kleurplaat", prompt, std::string(600, 'a'), "kp-1");
    ASSERT_TRUE(ai::report_form(*app));
    EXPECT_EQ(ai::report_form(*app)->kind, "kleurplaat");
    // The form itself holds the full 400 characters; report_body does the cutting, to 300, when
    // the request is built.
    ai::report_form(*app)->note = std::string(400, 'n');
    const Json body = ai::report_body(*ai::report_form(*app));
    // A form that nobody has touched already gives a valid reason.
    EXPECT_EQ(body["reason"], "ongepast");
    EXPECT_EQ(body["prompt"].get<std::string>().size(), 400u); // 200 characters of two bytes each
    EXPECT_EQ(body["text"].get<std::string>().size(), 600u);
    EXPECT_EQ(body["note"].get<std::string>().size(), 300u);
    EXPECT_EQ(body["id"], "kp-1");
    // The form keeps the reason as an index, and report_body turns it into the word that is sent;
    // 4 gives "anders".
    ai::report_form(*app)->reason = 4;
    EXPECT_EQ(ai::report_body(*ai::report_form(*app))["reason"], "anders");
}

// ---- The shared helpers

TEST(AiHelpers, TheWishLosesItsLeadIn) {
    // The lead-in is only removed up to the word for a colouring page, so "ik wil een draak" stays
    // whole. When nothing usable would be left, as with "kleurplaat" or "kleurplaat van ?", the
    // trimmed wish comes back unchanged. Case does not matter in the lead-in, closing marks are
    // dropped and runs of white space become one space.
    const std::pair<const char*, const char*> cases[] = {
        {"Ik wil graag een kleurplaat van een draak!", "een draak"},
        {"maak een kleurplaatje met drie katten.", "drie katten"},
        {"teken mij een kleurplaat van de zee", "de zee"},
        {"een draak", "een draak"},
        {"ik wil een draak", "ik wil een draak"},
        {"kleurplaat", "kleurplaat"},
        {"  kleurplaat van ?  ", "kleurplaat van ?"},
        {"Mag ik een KLEURPLAAT van Eenhoorns", "Eenhoorns"},
        {"kleurplaat van twee  \t honden", "twee honden"},
    };
    for (const auto& [wish, subject] : cases) EXPECT_EQ(ai::clean_wish(wish), subject) << wish;
    // Sixty is the longest subject that passes untouched. One more gives 57 letters and an
    // ellipsis, which takes three bytes in UTF-8, so the result is again 60 bytes long.
    const std::string sixty(60, 'x');
    EXPECT_EQ(ai::clean_wish("kleurplaat van " + sixty), sixty);
    EXPECT_EQ(ai::clean_wish("kleurplaat van " + sixty + "y"), std::string(57, 'x') + "…");
}

TEST(AiHelpers, TheNonceIsTwentyFourLowerLettersAndDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string n = ai::nonce();
        ASSERT_EQ(n.size(), 24u);
        for (char c : n) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << n;
        seen.insert(n);
    }
    // With 36 possible characters in 24 places a chance repeat is out of the question, so a
    // smaller set means that the generator repeats itself.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(AiHelpers, CharacterCuts) {
    // The emoji takes four bytes but counts as one character, and it must never be split.
    EXPECT_EQ(utf8::first_chars("a😀b", 2), "a😀");
    // A count past the end returns the whole text.
    EXPECT_EQ(utf8::first_chars("ab", 5), "ab");
}

TEST(AiHelpers, TheCreditNotice) {
    // Zero has its own sentence, and the counts 1 and 10 are mentioned by number.
    EXPECT_EQ(ai::credit_notice(Json::parse(R"({"credit":{"draw":0}})")),
              "Dit was je laatste AI-kleurplaat van je tegoed.");
    EXPECT_EQ(ai::credit_notice(Json::parse(R"({"credit":{"draw":1}})")), "Nog 1 AI-kleurplaten in je tegoed.");
    EXPECT_EQ(ai::credit_notice(Json::parse(R"({"credit":{"draw":10}})")), "Nog 10 AI-kleurplaten in je tegoed.");
    // No notice appears for 11, which is above the range worth mentioning, nor for a number
    // written as 2.0, a negative count, a credit that is no object or a reply without credit.
    for (const char* none : {R"({"credit":{"draw":11}})", R"({"credit":{"draw":2.0}})", R"({"credit":{"draw":-1}})",
                             R"({"credit":5})", R"({})"})
        EXPECT_FALSE(ai::credit_notice(Json::parse(none))) << none;
}

TEST(AiHelpers, ProgressAndSeed) {
    EXPECT_EQ(ai::wait_progress(0), 0.0f);
    EXPECT_NEAR(ai::wait_progress(45000), 0.84f, 0.005f);
    // The bar never claims to be finished: however long the wait, it stays at 0.95. The tiny
    // excess in the bound leaves room for float rounding.
    EXPECT_LT(ai::wait_progress(10'000'000), 0.9500001f);
    EXPECT_GT(ai::new_seed(), 1u);
}

TEST(AiHelpers, TheUploadColourIsMadeStraightBeforeTheJpeg) {
    // (200, 100, 50, 128) premultiplied is (255, 199, 100) straight; laid over white at alpha
    // 128 that gives (255, 227, 177).
    const std::uint32_t side = 16;
    std::vector<std::uint8_t> px;
    // Red 200 is more than alpha 128 allows in a premultiplied colour: 200 * 255 / 128 is 398,
    // which has to be held at 255 instead of wrapping round. Green gives 199 and blue 100.
    for (std::uint32_t i = 0; i < side * side; ++i) px.insert(px.end(), {200, 100, 50, 128});
    const auto jpeg = ai::encode_upload_jpeg(side, side, px, 85);
    ASSERT_TRUE(jpeg);
    const auto decoded = image::decode_image(*jpeg);
    ASSERT_TRUE(decoded);
    // Row 8, column 8, at four bytes a pixel. The picture has one even colour, so the tolerance of
    // 3 only has to absorb the loss of the JPEG coding.
    const std::uint8_t* c = &decoded->pixels[(8 * side + 8) * 4];
    EXPECT_NEAR(c[0], 255, 3);
    EXPECT_NEAR(c[1], 227, 3);
    EXPECT_NEAR(c[2], 177, 3);
    // The buffer has the right length here; the width is the problem, since JPEG stores its sides
    // in 16 bits and stops at 65535.
    EXPECT_FALSE(ai::encode_upload_jpeg(70000, 1, std::vector<std::uint8_t>(70000 * 4, 255), 85));
    // A picture of 4 by 4 needs 64 bytes. With only 10 the encoder must refuse rather than read
    // past the end.
    EXPECT_FALSE(ai::encode_upload_jpeg(4, 4, std::vector<std::uint8_t>(10, 0), 85));
}

// ---- Request bodies

TEST(AiBodies, TextsAreCutInCharactersAndNumbersHeld) {
    std::string question;
    // Four bytes each, so the 300 characters that are kept come to 1200 bytes.
    for (int i = 0; i < 500; ++i) question += "😀";
    const Json teacher = ai::teacher_body(std::vector<std::uint8_t>{1, 2, 3}, 2, "ctx", question);
    EXPECT_EQ(teacher["question"].get<std::string>().size(), 300u * 4);
    // Pictures travel as base64 text: the bytes 1, 2, 3 become "AQID".
    EXPECT_EQ(teacher["image"], "AQID");
    EXPECT_EQ(teacher["level"], 2);
    // The detail is held to at most 100, while 0 is a valid value and not taken as missing.
    EXPECT_EQ(ai::coloring_body("draak", "schattig", 250, true)["detail"], 100);
    EXPECT_EQ(ai::coloring_body("draak", "schattig", 0, false)["detail"], 0);
    EXPECT_EQ(ai::lesson_body(std::string(200, 'x'), 1)["subject"].get<std::string>().size(), 120u);

    const std::vector<std::uint8_t> jpeg{9};
    // The two kinds of absence differ: an empty list of recent remarks still sends an empty
    // string, but a missing layer picture leaves its key out altogether.
    const Json none = ai::watch_body(jpeg, "lagen", {}, std::nullopt, 0);
    EXPECT_EQ(none["recent"], "");
    EXPECT_EQ(none["task"], "");
    EXPECT_FALSE(none.contains("layer_image"));
    const std::vector<std::string> two{"a", "b"};
    const Json with = ai::watch_body(jpeg, "lagen", two, std::vector<std::uint8_t>{7}, 0);
    EXPECT_EQ(with["recent"], "a | b");
    EXPECT_EQ(with["layer_image"], "Bw==");
}

TEST(AiBodies, RepliesAreBoundedBeforeAnythingShowsThem) {
    // Text that is too long is shortened and the reply still counts. The oversized drawings and
    // lessons below are refused whole, since half of one would be of no use.
    const auto long_text = ai::bound_reply("leraar", Json{{"ok", true}, {"text", std::string(5000, 'a')}});
    ASSERT_TRUE(long_text);
    EXPECT_EQ((*long_text)["text"].get<std::string>().size(), ai::MAX_TEXT_CHARS);

    EXPECT_FALSE(ai::bound_reply("kleurplaat", Json{{"svg", std::string(ai::MAX_SVG_BYTES + 1, ' ')}}));
    std::string shapes;
    // The <= makes this one element more than the limit, so the test sits right on the boundary.
    // The lesson steps further down are counted the same way.
    for (std::size_t i = 0; i <= ai::MAX_SVG_ELEMENTS; ++i) shapes += "<g/>";
    EXPECT_FALSE(ai::bound_reply("kleurplaat", Json{{"svg", shapes}}));
    EXPECT_TRUE(ai::bound_reply("kleurplaat", Json{{"svg", "<svg><circle r=\"3\"/></svg>"}}));

    Json steps = Json::array();
    for (std::size_t i = 0; i <= ai::MAX_LESSON_STEPS; ++i) steps.push_back(Json{{"paths", {"M0 0 L1 1"}}});
    EXPECT_FALSE(ai::bound_reply("les", Json{{"steps", steps}}));
    Json many = Json::array();
    // The bulk sits in an extra field beside a short text, so the limit has to look at the whole
    // reply and not just at its text.
    for (int i = 0; i < 300'000; ++i) many.push_back(i);
    const auto values = ai::bound_reply("meekijken", Json{{"text", "x"}, {"extra", many}});
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), ai::REPLY_TOO_BIG);
}

// ---- Judgement and stars

TEST(Feedback, TheJudgementOfAReply) {
    // Stars are rounded to halves: 4.3 doubled is 8.6, which rounds to 9 and gives 4.5.
    const auto f = teacher::DrawingFeedback::from_json(Json::parse(R"({"max":5,"stars":4.3})"));
    EXPECT_EQ(f.scale, 5);
    EXPECT_EQ(f.stars, 4.5);
    EXPECT_EQ(teacher::stars_label(f.stars, 5), "4½ van 5");
    EXPECT_EQ(teacher::praise(f.stars, 5), "Bijna perfect! ✨");
    EXPECT_EQ(teacher::tip_heading(f.stars, 5), "💡 Zo haal je die laatste halve ster:");
    EXPECT_EQ(teacher::star_fills(f.stars, 5), (std::vector<double>{1, 1, 1, 1, 0.5}));

    // A judged drawing gets at least one star, so a 0 in the reply becomes 1. The label function
    // has no such floor and prints 0 as it is.
    EXPECT_EQ(teacher::DrawingFeedback::from_json(Json::parse(R"({"stars":0})")).stars, 1.0);
    EXPECT_EQ(teacher::stars_label(0, 3), "0 van 3");
    // Four is no scale that is used, so it falls back to 3, and the 4 stars are then held at 3.
    // The praise and the label apply the same fallback to a maximum of 4.
    const auto three = teacher::DrawingFeedback::from_json(Json::parse(R"({"max":4,"stars":4})"));
    EXPECT_EQ(three.scale, 3);
    EXPECT_EQ(three.stars, 3.0);
    EXPECT_EQ(teacher::praise(three.stars, 4), "Prachtig! 🎉");
    EXPECT_EQ(teacher::stars_label(three.stars, 4), "3 van 3");
    // Only a JSON integer counts as the scale; 5.0 is a float and gives the default 3.
    EXPECT_EQ(teacher::star_scale(Json::parse(R"({"max":5.0})")), 3);
    // The best score is never below the present one: 1 is raised to 2, and a missing best takes
    // over the stars.
    EXPECT_EQ(teacher::DrawingFeedback::from_json(Json::parse(R"({"stars":2,"best":1})")).best, 2.0);
    EXPECT_EQ(teacher::DrawingFeedback::from_json(Json::parse(R"({"stars":2})")).best, 2.0);
    // A reply that is not an object still gives a usable judgement, made of the lowest values.
    const auto none = teacher::DrawingFeedback::from_json(Json("nee"));
    EXPECT_EQ(none.scale, 3);
    EXPECT_EQ(none.stars, 1.0);
    EXPECT_EQ(none.best, 1.0);
}

TEST(Feedback, StarTextsPraiseAndHeadings) {
    EXPECT_EQ(teacher::stars_label(0.5, 5), "½ van 5");
    // Quarters round upwards: 2.25 doubled is 4.5, which becomes 5 halves.
    EXPECT_EQ(teacher::stars_label(2.25, 5), "2½ van 5");
    // NaN would pass through ordinary comparisons, so it has to be caught and shown as 0.
    EXPECT_EQ(teacher::stars_label(NAN, 5), "0 van 5");
    EXPECT_EQ(teacher::stars_label(9, 3), "3 van 3");
    EXPECT_EQ(teacher::halves(2.75), 3.0);
    // The praise follows the share of the maximum. Half marks, 2.5 of 5 and 1.5 of 3, get the same
    // line, and so do 3.5 of 5 and 2 of 3.
    const std::tuple<double, int, const char*> praise[] = {
        {5, 5, "Prachtig! 🎉"},       {4, 5, "Heel goed! 🌟"},
        {3.5, 5, "Goed gedaan! 👏"},  {2.5, 5, "Wat fijn dat je meedoet! 🎨"},
        {2, 3, "Goed gedaan! 👏"},    {1.5, 3, "Wat fijn dat je meedoet! 🎨"},
    };
    for (const auto& [stars, max, line] : praise)
        EXPECT_EQ(teacher::praise(stars, static_cast<std::uint8_t>(max)), line) << stars << "/" << max;
    // Below half of the maximum the heading encourages; from exactly half, 2.5 of 5, it offers
    // more to learn.
    EXPECT_EQ(teacher::tip_heading(2, 5), "💡 Probeer eens:");
    EXPECT_EQ(teacher::tip_heading(2.5, 5), "💡 Wil je nog meer leren?");
    EXPECT_EQ(teacher::tip_heading(1, 3), "💡 Probeer eens:");
}

TEST(Feedback, TipsFromLearnOrFromTheTipsList) {
    // A tip of only spaces counts as none, so the plain list takes over. Such a tip has no place
    // in the drawing, and its technique comes from its words.
    auto tips = teacher::parse_tips(Json::parse(R"({"learn":[{"tip":"   "}],"tips":["Arceer de schaduw"]})"), 3);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, "Arceer de schaduw");
    EXPECT_FALSE(tips[0].x);
    EXPECT_EQ(tips[0].technique, teacher::Hatch);

    // The technique name is trimmed before it is looked up, and a place outside the drawing is
    // moved to the edge: 1.7 becomes 1 and -0.2 becomes 0.
    tips = teacher::parse_tips(
        Json::parse(R"({"learn":[{"tip":"Een stip","demo":" shine ","x":1.7,"y":-0.2},
                                 {"tip":"Maak vacht","demo":"glans","x":0.5}]})"),
        3);
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_EQ(tips[0].technique, teacher::Shine);
    EXPECT_EQ(tips[0].x, 1.0f);
    EXPECT_EQ(tips[0].y, 0.0f);
    // "glans" is no technique name: the tip's own words decide.
    EXPECT_EQ(tips[1].technique, teacher::Fur);
    EXPECT_EQ(tips[1].x, 0.5f);
    // A missing coordinate stays empty on its own; it is not filled with 0, and the x that was
    // given is kept.
    EXPECT_FALSE(tips[1].y);

    Json five = Json::array();
    for (int i = 0; i < 5; ++i) five.push_back(Json{{"tip", "tip " + std::to_string(i)}});
    EXPECT_EQ(teacher::DrawingFeedback::from_json(Json{{"learn", five}}).learn.size(), 3u);
    // The number and the empty string are skipped before the three are counted, so "c" still fits
    // and "d" falls off. A badge of the wrong type reads as empty.
    const auto f = teacher::DrawingFeedback::from_json(
        Json::parse(R"({"tips":[" a ", 3, "", "b", "c", "d"], "comment":"  goed  ", "badge":7})"));
    EXPECT_EQ(f.tips, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(f.comment, "goed");
    EXPECT_EQ(f.badge, "");
}

TEST(Feedback, TechniqueKeywordsInTableOrder) {
    EXPECT_EQ(teacher::technique_keywords("Meer GLANS", 1), std::vector<teacher::TeacherTechnique>{teacher::Shine});
    EXPECT_EQ(teacher::technique_keywords("vacht en glans", 2),
              (std::vector<teacher::TeacherTechnique>{teacher::Fur, teacher::Shine}));
    EXPECT_EQ(teacher::technique_keywords("vacht en glans", 1), std::vector<teacher::TeacherTechnique>{teacher::Fur});
    // One word can point to several techniques, and the limit of 3 is a maximum, not a number to
    // be filled up.
    EXPECT_EQ(teacher::technique_keywords("schaduwkant", 3),
              (std::vector<teacher::TeacherTechnique>{teacher::Gradient, teacher::Sphere}));
    EXPECT_TRUE(teacher::technique_keywords("niets", 3).empty());
    // A technique's own name (the title of the lesson steps that practise it) finds it.
    for (std::size_t t = 0; t < teacher::TECHNIQUE_COUNT; ++t) {
        const std::string name = textcase::lower(teacher::technique_labels()[t].title);
        const auto found = teacher::technique_keywords(name, 3);
        // Only membership is asked for, as a title may contain the keyword of another technique
        // too.
        EXPECT_NE(std::ranges::find(found, static_cast<teacher::TeacherTechnique>(t)), found.end()) << name;
    }
}

TEST_F(ConsentGate, PaintedStarsReserveTheirRowAndFillByHalves) {
    use_app_gui(ImVec2(800, 600));
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::Begin("sterren", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoDecoration);
    const ImVec2 before = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The window may already have put vertices in this list, so only the growth is counted.
    const int vertices_before = list->VtxBuffer.Size;
    teacher::paint_stars(1.5, 3, 24.0f);
    // ImGui reports the size of the last item, so this has to be read before anything else is
    // submitted.
    const ImVec2 item = ImGui::GetItemRectSize();
    const int vertices = list->VtxBuffer.Size - vertices_before;
    ImGui::End();
    ImGui::Render();
    // Three stars of 24 take 72, which leaves 7.2 for the two gaps between them.
    EXPECT_NEAR(item.x, 79.2f, 0.01f);
    EXPECT_NEAR(item.y, 24.0f, 0.01f);
    (void)before;
    // Three empty fans, two filled ones (a full and a half star), three outlines.
    EXPECT_GE(vertices, 5 * 11);
}
