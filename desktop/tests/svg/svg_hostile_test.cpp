// SVG text comes over the network: whatever it holds, the reader gives a document or none,
// within bounds, and never looks outside the text.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "heavy_svg.h"
#include "icons.h"
#include "svg.h"
#include "temp_dir.h"

namespace {

std::string repeated(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string in_svg(const std::string& body) {
    return "<svg viewBox=\"0 0 100 100\">" + body + "</svg>";
}

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What every document the reader hands out must satisfy.
void expect_sound(const svg::SvgDoc& d) {
    EXPECT_LE(d.shapes.size(), svg::SVG_MAX_SHAPES);
    EXPECT_FALSE(d.view_box.width <= 0 || d.view_box.height <= 0);
    std::size_t points = 0;
    for (const svg::SvgShape& s : d.shapes) {
        ASSERT_GE(s.points.size(), 4u);
        ASSERT_EQ(s.points.size() % 2, 0u);
        ASSERT_TRUE(s.closed || !s.fill);
        ASSERT_TRUE(s.fill || s.stroke);
        points += s.points.size() / 2;
    }
    EXPECT_LE(points, svg::SVG_MAX_POINTS);
}

void expect_sound(const std::vector<svg::Subpath>& paths) {
    for (const svg::Subpath& p : paths) {
        ASSERT_GE(p.points.size(), 4u);
        ASSERT_EQ(p.points.size() % 2, 0u);
        if (p.closed) {
            // A closed subpath ends on a copy of its start.
            ASSERT_TRUE(same_bits(p.points[0], p.points[p.points.size() - 2]));
            ASSERT_TRUE(same_bits(p.points[1], p.points.back()));
        }
    }
}

std::size_t total_points(const std::vector<svg::Subpath>& paths) {
    std::size_t n = 0;
    for (const auto& p : paths)
        n += p.points.size() / 2;
    return n;
}

} // namespace

TEST(HostileSvg, DeepNestingIsBounded) {
    // The svg element is one level; up to the bound the document reads.
    const std::string line = "<line x2=\"5\" stroke=\"black\"/>";
    auto d = svg::parse_svg(in_svg(repeated("<g>", svg::SVG_MAX_DEPTH - 1) + line));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->shapes.size(), 1u);
    EXPECT_FALSE(svg::parse_svg(in_svg(repeated("<g>", svg::SVG_MAX_DEPTH) + line)).has_value());
    EXPECT_FALSE(svg::parse_svg(in_svg(repeated("<g><svg>", 500'000) + line)).has_value());
    // Closed groups do not add up.
    d = svg::parse_svg(in_svg(repeated("<g stroke=\"black\"><line x2=\"1\"/></g>", 5000)));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->shapes.size(), 5000u);
    // A huge inherited value is shared by every level, not copied into each.
    d = svg::parse_svg(in_svg("<g stroke=\"" + std::string(4 << 20, 'x') + "\">" +
                              repeated("<g>", svg::SVG_MAX_DEPTH - 2) + "<path d=\"M0 0 L5 5\"/>"));
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->shapes.at(0).stroke);
}

TEST(HostileSvg, HugeCoordinatesRenderWithinTheImage) {
    const char* bodies[] = {
        "<line x1=\"-1e38\" y1=\"-1e38\" x2=\"1e38\" y2=\"1e38\" stroke-width=\"1e38\"/>",
        "<circle r=\"3e38\" stroke=\"black\"/><circle cx=\"1e30\" r=\"1e30\"/>",
        "<rect x=\"1e38\" y=\"-3e38\" width=\"3e38\" height=\"1e39\"/>",
        "<path d=\"M0 0 L1e39 0 L-1e39 1e39 Z\" stroke=\"black\"/>",
        "<polygon points=\"0 0 1e38 1 -1e38 2 5 1e38\" transform=\"scale(1e30) rotate(33)\"/>",
        "<path d=\"M1e-40 0 C1e38 1e38 -1e38 1e38 0 0 A1e38 1 0 1 1 -3e38 1e-30\" stroke=\"#000\"/>",
    };
    for (const char* body : bodies) {
        for (const std::string& text : {in_svg(body), "<svg>" + std::string(body) + "</svg>"}) {
            const auto d = svg::parse_svg(text);
            ASSERT_TRUE(d.has_value()) << text;
            expect_sound(*d);
            const auto px = svg::render_line_art(*d, 300, 200);
            ASSERT_EQ(px.size(), 300u * 200 * 4);
            for (std::size_t i = 0; i < px.size(); i += 4)
                ASSERT_EQ(px[i] | px[i + 1] | px[i + 2], 0) << text;
        }
    }
    // A stroke far wider than the page covers all of it.
    const auto d = svg::parse_svg(in_svg(bodies[0]));
    const auto px = svg::render_line_art(*d, 300, 200);
    for (std::size_t i = 3; i < px.size(); i += 4)
        ASSERT_EQ(px[i], 255);
}

TEST(HostileSvg, EndlessArcsAreBounded) {
    // One arc of any size is at most 96 points.
    auto p = svg::parse_path_data("M0 0 A1e30 1e30 0 1 1 1 0");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_LE(p[0].points.size() / 2, 97u);
    // Endless arcs stop at the point bound (the steps alone would allow 19 million points).
    const std::string arcs = "M0 0" + repeated(" A1e6 1e6 0 1 1 5 0 A1e6 1e6 0 1 1 0 0", 150'000);
    p = svg::parse_path_data(arcs);
    expect_sound(p);
    EXPECT_LE(total_points(p), svg::PATH_POINT_LIMIT);
    EXPECT_GT(total_points(p), svg::PATH_POINT_LIMIT - 200);
    // Inside a document that is too much: no document.
    EXPECT_FALSE(svg::parse_svg(in_svg("<path d=\"" + arcs + "\" stroke=\"black\"/>")).has_value());
    // So are too many points or shapes spread over many elements, and too long a text.
    EXPECT_FALSE(svg::parse_svg(in_svg(repeated("<circle r=\"500\"/>", 12'000))).has_value());
    EXPECT_FALSE(svg::parse_svg(in_svg(repeated("<line x2=\"1\"/>", svg::SVG_MAX_SHAPES + 1))).has_value());
    EXPECT_TRUE(svg::parse_svg(in_svg(repeated("<line x2=\"1\"/>", 1000))).has_value());
    EXPECT_FALSE(svg::parse_svg(in_svg(std::string(svg::SVG_MAX_BYTES, ' '))).has_value());
}

TEST(HostileSvg, EntitiesAreNeverExpanded) {
    std::string dtd = "<!DOCTYPE svg [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i)
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"" + repeated("&lol" + std::to_string(i - 1) + ";", 10) +
               "\">";
    dtd += "<!ENTITY shape \"<line x2='5'/>\">]>";
    const auto d = svg::parse_svg(dtd + in_svg("&lol9;&shape;<line x2=\"&lol9;7\"/>"));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->shapes.size(), 1u);         // only the line written out in the text
    EXPECT_EQ(d->shapes[0].points[2], 9.0f); // the first number in "&lol9;7"
}

TEST(HostileSvg, ReferencesAreNeverFollowed) {
    TempDir dir;
    const auto outside = dir.path / "outside.svg";
    write_file(outside, "<svg><line x2=\"5\"/><line x2=\"6\"/></svg>");

    // Anything that opens the file, or connects to the address, would show here.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path.c_str(), IN_OPEN | IN_ACCESS), 0);
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string file = "file://" + outside.string();
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/page.svg";

    const std::string text = "<?xml-stylesheet href=\"" + url + "\"?><!DOCTYPE svg [<!ENTITY ext SYSTEM \"" +
                             file + "\"><!ENTITY net SYSTEM \"" + url + "\">]>" +
                             in_svg("&ext;&net;<use href=\"" + file + "#a\"/><use xlink:href=\"" + url +
                                    "\"/><image href=\"" + outside.string() +
                                    "\" width=\"9\" height=\"9\"/>"
                                    "<style>@import url(" +
                                    url + ");</style><line x2=\"1\"/>");
    const auto d = svg::parse_svg(text);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->shapes.size(), 1u);

    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file was opened";
    EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "the address was contacted";
    ::close(watch);
    ::close(server);
}

// Mutated copies of the icon drawings, fed to all three readers: each gives a value that
// keeps its invariants, never a crash or a hang.
TEST(HostileSvg, MutatedIconsStayWellFormed) {
    std::mt19937 rng(20240611u);
    const std::string alphabet = "<>/=\"' MmLlHhVvCcSsQqTtAaZz0123456789.-+eE,#()gsvpathdxy;:!&\t\n";
    const auto mutate = [&](std::string s) {
        const int ops = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < ops; ++k) {
            const std::size_t at = s.empty() ? 0 : rng() % s.size();
            switch (rng() % 6) {
            case 0:
                if (!s.empty()) s[at] = alphabet[rng() % alphabet.size()];
                break;
            case 1:
                s.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            case 2:
                s.erase(at, rng() % 8);
                break;
            case 3:
                s.insert(at, s.substr(at, rng() % 16));
                break;
            case 4:
                if (!s.empty()) s[at] = static_cast<char>(rng() % 256);
                break;
            case 5:
                s.resize(at);
                break;
            }
        }
        return s;
    };
    std::vector<std::string> documents;
    for (std::size_t i = 0; i < icons::ICON_COUNT; ++i) {
        const std::string path(icons::path_string(static_cast<icons::Icon>(i)));
        documents.push_back(
            "<svg viewBox=\"0 0 24 24\"><g stroke=\"black\" transform=\"scale(1.5) rotate(10 12 12)\">"
            "<path d=\"" +
            path +
            "\" fill=\"none\" style=\"stroke-width:2\"/>"
            "<circle cx=\"12\" cy=\"12\" r=\"3\"/><polygon points=\"1,1 5,1 3,4\"/></g></svg>");
    }
    std::size_t documents_read = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t i = static_cast<std::size_t>(round) % icons::ICON_COUNT;
        const std::string path = mutate(std::string(icons::path_string(static_cast<icons::Icon>(i))));
        expect_sound(svg::parse_path_data(path));
        for (const icons::Polyline& l : icons::parse_icon_path(path))
            ASSERT_GE(l.points.size(), 4u) << path;
        const icons::Bitmap b = icons::rasterize_icon(icons::parse_icon_path(path), 16);
        ASSERT_EQ(b.rgba.size(), 16u * 16 * 4);

        const std::string text = mutate(documents[i]);
        if (const auto d = svg::parse_svg(text)) {
            ++documents_read;
            expect_sound(*d);
            ASSERT_EQ(svg::render_line_art(*d, 40, 30).size(), 40u * 30 * 4);
        }
    }
    EXPECT_GT(documents_read, 1000u); // the mutations leave many documents readable
}

TEST(HostileSvg, PagesThatWouldRenderForMinutesAreRefusedBeforeAnyWork) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case heavy[] = {
        {"100 circles, lines 400 wide", stroked_circles(100, 400)},
        {"100 circles, lines far wider than the page", stroked_circles(100, 4000)},
        {"1000 circles, lines far wider than the page", stroked_circles(1000, 4000)},
        {"1000 circles, lines a page wide", stroked_circles(1000, 900)},
        {"twenty thousand full-page fills", in_svg(repeated("<rect width=\"100\" height=\"100\"/>", 20'000))},
    };
    for (const Case& c : heavy) {
        const auto d = svg::parse_svg(c.text);
        ASSERT_TRUE(d.has_value()) << c.what;
        // At the A4 page the dialog renders: refused, and the job gives up at once instead of
        // rendering for minutes.
        EXPECT_FALSE(svg::renders_within_bounds(*d, 2480, 3508)) << c.what;
        svg::ColoringRenderJob job{std::make_shared<const svg::SvgDoc>(*d), 1, 2480, 3508, 0, 0.5f};
        EXPECT_TRUE(job.run().pixels.empty()) << c.what;
    }
    const auto many = svg::parse_svg(stroked_circles(1000, 900));
    ASSERT_TRUE(many.has_value());
    EXPECT_GT(svg::render_cost(*many, 636, 900), svg::RENDER_COST_LIMIT);
    svg::ColoringPreviewJob preview{std::make_shared<const svg::SvgDoc>(*many), 1, 636, 900, 0, 0.5f, 7};
    EXPECT_TRUE(preview.run().pixels.empty());
    // A line wider than the whole view box is no line art, however few there are.
    const auto wide = svg::parse_svg(stroked_circles(1, 1001));
    ASSERT_TRUE(wide.has_value());
    EXPECT_FALSE(svg::renders_within_bounds(*wide, 636, 900));
}

// One polygon of 40,000 vertices alternating between the top and the bottom of the page: each
// of its edges spans every row, so every sample line sorts 40,000 crossings. Counted as it is
// done, that is far past the bound.
TEST(HostileSvg, APolygonOfTallEdgesIsCountedWithItsSorts) {
    std::string points;
    for (int i = 0; i < 40'000; ++i)
        points += std::to_string(i * 1000.0 / 40'000) + (i % 2 ? ",0 " : ",1000 ");
    const auto d = svg::parse_svg("<svg viewBox=\"0 0 1000 1000\"><polygon points=\"" + points + "\"/></svg>");
    ASSERT_TRUE(d.has_value());
    EXPECT_FALSE(svg::renders_within_bounds(*d, 2480, 3508)) << svg::render_cost(*d, 2480, 3508);
    svg::ColoringRenderJob job{std::make_shared<const svg::SvgDoc>(*d), 1, 2480, 3508, 0, 0.5f};
    EXPECT_TRUE(job.run().pixels.empty());
}

// The cost model foresees at least the work of each kind that the rasteriser then does, on
// pages of every kind of shape, inside the picture and reaching out of it.
TEST(HostileSvg, TheCostModelForeseesAtLeastTheWorkDone) {
    const std::string texts[] = {
        stroked_circles(30, 12),
        in_svg("<polygon points=\"0,0 1000,1000 0,1000 1000,0 500,-300 -200,500\"/>"),
        in_svg("<path d=\"M-5000 10 L6000 990 L300 -4000 Z M10 10 h980 v980 h-980 z\"/>"),
        in_svg("<polygon points=\"" + repeated("0,0 1000,1000 13,977 990,5 ", 50) + "\"/>"),
        in_svg("<polyline points=\"-1e30,3 500,400 1e7,700 2,2\" fill=\"none\" stroke=\"black\" stroke-width=\"7\"/>"),
        in_svg("<polygon points=\"-1e30,3 500,400 1e30,700 2,2\"/><line x1=\"0\" y1=\"500\" x2=\"1000\" y2=\"500\" "
               "stroke=\"black\" stroke-width=\"40\"/>"),
        in_svg(repeated("<circle cx=\"500\" cy=\"500\" r=\"499\"/><rect x=\"3.3\" y=\"7.7\" width=\"0.2\" height=\"900\"/>", 20)),
    };
    for (const std::string& text : texts) {
        const auto d = svg::parse_svg(text);
        ASSERT_TRUE(d.has_value()) << text;
        for (const auto& [w, h] : {std::pair{97u, 61u}, std::pair{636u, 900u}}) {
            const svg::RenderWork foreseen = svg::render_work(*d, w, h);
            svg::RenderWork done;
            svg::render_line_art(*d, w, h, &done);
            const std::pair<double, double> kinds[] = {
                {foreseen.page_pixels, done.page_pixels},       {foreseen.segments, done.segments},
                {foreseen.stroke_pixels, done.stroke_pixels},   {foreseen.fills, done.fills},
                {foreseen.edges, done.edges},                   {foreseen.sample_lines, done.sample_lines},
                {foreseen.crossings, done.crossings},           {foreseen.crossing_sorts, done.crossing_sorts},
                {foreseen.fill_columns, done.fill_columns},
            };
            for (std::size_t k = 0; k < std::size(kinds); ++k)
                EXPECT_GE(kinds[k].first, kinds[k].second) << "kind " << k << " at " << w << "x" << h << ": " << text;
        }
    }
}

TEST(HostileSvg, AnOrdinaryPageStaysWithinTheBoundsAndRenders) {
    // A busy but real page: a few hundred outlined shapes, dark fills and fine detail.
    std::string body = "<rect x=\"20\" y=\"20\" width=\"960\" height=\"960\" fill=\"none\" stroke=\"black\" "
                       "stroke-width=\"6\"/>";
    for (int i = 0; i < 300; ++i) {
        const std::string x = std::to_string(40 + (i * 37) % 900), y = std::to_string(40 + (i * 53) % 900);
        body += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + std::to_string(10 + i % 50) +
                "\" fill=\"white\" stroke=\"black\" stroke-width=\"3\"/>";
        body += "<path d=\"M" + x + " " + y + " c 20 -30 40 30 60 0 s 40 30 60 0\" fill=\"none\" stroke=\"black\"/>";
        if (i % 10 == 0) body += "<polygon points=\"" + x + "," + y + " 500,500 300,900\"/>";
    }
    const auto d = svg::parse_svg("<svg viewBox=\"0 0 1000 1000\">" + body + "</svg>");
    ASSERT_TRUE(d.has_value());
    for (const auto& [w, h] : {std::pair{636u, 900u}, std::pair{2480u, 3508u}, std::pair{3508u, 2480u}})
        EXPECT_TRUE(svg::renders_within_bounds(*d, w, h)) << w << " cost " << svg::render_cost(*d, w, h);
    svg::ColoringPreviewJob preview{std::make_shared<const svg::SvgDoc>(*d), 1, 636, 900, 0, 0.5f, 7};
    const auto px = preview.run().pixels;
    ASSERT_EQ(px.size(), 636u * 900 * 4);
    EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](std::uint8_t v) { return v != 0; }));
}
