// The background jobs of the AI kinds: each builds its request from owned copies, sends it
// through `call` with its kind's time-out and hands the outcome back in its job.
#include <algorithm>
#include <exception>
#include <thread>

#include "ai.h"
#include "utf8.h"

#include "base64.h"
#include "logger.h"

namespace ai {

namespace {

std::string str(std::string_view s) { return std::string(s); }

} // namespace

// Cuts the context and the question to 300 each, so callers may pass longer texts; the picture
// travels as base64 text.
Json teacher_body(std::span<const std::uint8_t> jpeg, std::int64_t level, std::string_view context,
                  std::string_view question) {
    return Json{{"image", base64::encode(jpeg)},
                {"level", level},
                {"context", utf8::first_chars(context, 300)},
                {"question", utf8::first_chars(question, 300)}};
}

Json coloring_body(std::string_view wish, std::string_view style, std::uint32_t detail, bool landscape) {
    return Json{{"prompt", utf8::first_chars(wish, 400)},
                {"landscape", landscape},
                {"detail", std::min<std::uint32_t>(detail, 100)},
                {"style", str(style)}};
}

Json lesson_body(std::string_view topic, std::int64_t level) {
    return Json{{"subject", utf8::first_chars(topic, 120)}, {"level", level}};
}

Json watch_body(std::span<const std::uint8_t> jpeg, std::string_view context, std::span<const std::string> recent,
                const std::optional<std::vector<std::uint8_t>>& layer_jpeg, std::int64_t level) {
    // Joins the recent remarks in the order given: a, b and c become "a | b | c". The cut to 600
    // comes after joining, so with too much text it is the last remarks that fall away.
    std::string joined;
    for (std::size_t i = 0; i < recent.size(); ++i) {
        if (i > 0) joined += " | ";
        joined += recent[i];
    }
    Json body{{"task", ""},
              {"image", base64::encode(jpeg)},
              {"level", level},
              {"context", utf8::first_chars(context, 600)},
              {"recent", utf8::first_chars(joined, 600)}};
    // Without a layer picture the key is left out altogether instead of being sent as null.
    if (layer_jpeg) body["layer_image"] = base64::encode(*layer_jpeg);
    return body;
}

// Takes both pictures already encoded and by value, so a caller that is done with them can move
// them in.
Json compare_encoded_body(std::string reference_b64, std::string drawing_b64, std::string_view subject) {
    return Json{{"reference", std::move(reference_b64)},
                {"drawing", std::move(drawing_b64)},
                {"subject", utf8::first_chars(subject, 60)}};
}

AiJob teacher_job(ui::Repaint repaint, std::vector<std::uint8_t> jpeg, std::int64_t level, std::string context,
                  std::string question) {
    return net::spawn_job(
        [jpeg = std::move(jpeg), level, context = std::move(context), question = std::move(question)] {
            return call("leraar", teacher_body(jpeg, level, context, question), TEACHER_TIMEOUT);
        },
        std::move(repaint));
}

AiJob coloring_job(ui::Repaint repaint, std::string wish, std::string style, std::uint32_t detail, bool landscape) {
    return net::spawn_job(
        [wish = std::move(wish), style = std::move(style), detail, landscape] {
            return call("kleurplaat", coloring_body(wish, style, detail, landscape), COLORING_TIMEOUT);
        },
        std::move(repaint));
}

AiJob lesson_job(ui::Repaint repaint, std::string topic, std::int64_t level) {
    return net::spawn_job([topic = std::move(topic), level] { return call("les", lesson_body(topic, level), LESSON_TIMEOUT); },
                          std::move(repaint));
}

AiJob watch_job(ui::Repaint repaint, std::vector<std::uint8_t> jpeg, std::string context,
                std::vector<std::string> recent, std::optional<std::vector<std::uint8_t>> layer_jpeg,
                std::int64_t level) {
    return net::spawn_job(
        [jpeg = std::move(jpeg), context = std::move(context), recent = std::move(recent),
         layer_jpeg = std::move(layer_jpeg), level] {
            return call("meekijken", watch_body(jpeg, context, recent, layer_jpeg, level), WATCH_TIMEOUT);
        },
        std::move(repaint));
}

AiJob compare_job(ui::Repaint repaint, std::vector<std::uint8_t> reference, std::vector<std::uint8_t> drawing,
                  std::string subject) {
    // The encoding happens inside the job, which keeps that work away from the caller;
    // compare_encoded_job is for pictures that are base64 already.
    return net::spawn_job(
        [reference = std::move(reference), drawing = std::move(drawing), subject = std::move(subject)] {
            return call("vergelijk", compare_encoded_body(base64::encode(reference), base64::encode(drawing), subject),
                        COMPARE_TIMEOUT);
        },
        std::move(repaint));
}

AiJob compare_encoded_job(ui::Repaint repaint, std::string reference_b64, std::string drawing_b64,
                          std::string subject) {
    return net::spawn_job(
        [reference = std::move(reference_b64), drawing = std::move(drawing_b64), subject = std::move(subject)] {
            // The lambda is not mutable, so its captures are const and both texts are copied into
            // the body here.
            return call("vergelijk", compare_encoded_body(reference, drawing, subject), COMPARE_TIMEOUT);
        },
        std::move(repaint));
}

JuryVerdict judge_drawing(const JuryEntry& entry, std::string subject, std::string task,
                          std::optional<std::vector<std::uint8_t>> example) {
    // The verdict starts out as the fallback points with a text for a jury that is down. An empty
    // drawing or a failed call returns it unchanged, so each entry gets a verdict.
    const bool with_example = example.has_value();
    JuryVerdict verdict{entry.player, entry.fallback_points,
                        std::string(with_example ? JURY_DOWN_EXAMPLE : JURY_DOWN)};
    if (entry.drawing.empty()) return verdict;
    // With an example the drawing is compared to it and the subject goes along; without one it is
    // judged on the task, cut to 160.
    AiResult reply = with_example
                         ? call("vergelijk", compare_encoded_body(base64::encode(*example), base64::encode(entry.drawing), subject),
                                JUDGE_TIMEOUT)
                         : call("beoordeel", Json{{"task", utf8::first_chars(task, 160)}, {"drawing", base64::encode(entry.drawing)}},
                                JUDGE_TIMEOUT);
    if (!reply) return verdict;
    // Stays the fallback when the reply has no points or no whole number, such as 8.5. The clamp
    // below covers that case too, so a fallback of 12 would become 10.
    std::int64_t points = entry.fallback_points;
    // An unsigned number is limited to 10 before the conversion, since one too large for int64
    // could turn negative and end up as 0. A reply of -3 takes the signed path and is clamped to
    // 0.
    if (auto it = reply->find("points"); it != reply->end() && it->is_number_integer())
        points = it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 10))
                                          : it->get<std::int64_t>();
    verdict.points = static_cast<std::int32_t>(std::clamp<std::int64_t>(points, 0, 10));
    // Once there is a reply the text for a jury that is down no longer applies; a missing comment,
    // or one that is not text, becomes empty.
    auto comment = reply->find("comment");
    verdict.comment = comment != reply->end() && comment->is_string() ? comment->get<std::string>() : "";
    return verdict;
}

Json jury_verdict(std::vector<JuryEntry> entries, std::string subject, std::string task,
                  std::optional<std::vector<std::uint8_t>> example, std::int32_t round) {
    Json res = Json::object();
    // Works in groups of at most JURY_BATCH, and a group starts only when the one before is
    // finished. If the limit were 4, ten entries would go as 4, 4 and 2.
    for (std::size_t start = 0; start < entries.size(); start += JURY_BATCH) {
        const std::size_t end = std::min(entries.size(), start + JURY_BATCH);
        // Sized in full before any thread starts, so the slot pointers stay valid. Each thread
        // writes only its own element, which is why no lock is needed.
        std::vector<JuryVerdict> verdicts(end - start);
        std::vector<std::thread> threads;
        for (std::size_t i = start; i < end; ++i) {
            JuryVerdict* slot = &verdicts[i - start];
            // Holds its own copies of the texts and the example, because judge_drawing takes them
            // over by move.
            auto judge = [slot, entry = entries[i], subject, task, example]() mutable {
                *slot = judge_drawing(entry, std::move(subject), std::move(task), std::move(example));
            };
            try {
                // The thread gets a copy of `judge`. If starting it fails, the original still has
                // all its data for the call in the catch.
                threads.emplace_back(judge);
            } catch (const std::exception&) {
                // No thread for this drawing: it is judged here, after the others have started.
                logger::warn("Dabo::ai", "jury: geen draad, de tekening wordt hier beoordeeld");
                judge();
            }
        }
        // The verdicts may be read only after all threads of the group have joined. A std::thread
        // destroyed while still joinable would also end the program.
        for (std::thread& t : threads) t.join();
        // The player's number, as text, is the key, so a later entry for the same player would
        // replace the earlier one.
        for (JuryVerdict& v : verdicts) res[std::to_string(v.player)] = Json::array({v.points, std::move(v.comment)});
    }
    return Json{{"round", round}, {"res", std::move(res)}};
}

net::NetJob<Json> jury_job(ui::Repaint repaint, std::vector<JuryEntry> entries, std::string subject, std::string task,
                           std::optional<std::vector<std::uint8_t>> example, std::int32_t round) {
    // The lambda is mutable so that the captured entries and texts can be moved on instead of
    // copied; it is therefore good for one run only.
    return net::spawn_job(
        [entries = std::move(entries), subject = std::move(subject), task = std::move(task),
         example = std::move(example), round]() mutable {
            return jury_verdict(std::move(entries), std::move(subject), std::move(task), std::move(example), round);
        },
        std::move(repaint));
}

void score_job(std::string id, std::uint8_t score, std::string prompt) {
    // Nobody waits for this call and its result is thrown away, so a score that fails to arrive
    // goes unnoticed here.
    net::spawn_detached([id = std::move(id), score, prompt = std::move(prompt)] {
        (void)call("score", Json{{"id", id}, {"score", score}, {"prompt", utf8::first_chars(prompt, 160)}}, SCORE_TIMEOUT);
    });
}

} // namespace ai
