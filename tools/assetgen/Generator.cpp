/*
 * Builds the complete resource folder: pictures, atlases, fonts, sounds, effects and flags.
 * generate collects the wanted names from the built-in list, the scene picture list and the
 * animation frames, then turns the work into Task objects that runTasks spreads over threads.
 * Phase one writes the standalone files and paints the atlas frames into memory; phase two sorts
 * those frames into atlases with atlasFor and writes them. The second phase depends on the first
 * having finished, because it moves the painted canvases out of their slots.
 */
#include "Generator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Atlas.h"
#include "AudioFiles.h"
#include "BackdropPainter.h"
#include "BallPainter.h"
#include "EffectFiles.h"
#include "FlagSheet.h"
#include "FontBaker.h"
#include "SoundSynth.h"
#include "TablePainter.h"
#include "UiPainter.h"

namespace fs = std::filesystem;

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const std::string& head) {
    return s.rfind(head, 0) == 0;
}

// Frames the game code opens by name (the scene files add their own through the picture list).
const char* const kCodeFrames[] = {
    "Online.png", "Single.png", "avatar_tips_back.png", "bgm.png", "bgm_mute.png", "border.png",
    "border2.png", "cue.png", "cue_shadow.png", "effect.png", "effect_mute.png", "force_arrow.png",
    "game_back_box.png", "gavtrel_gift.png", "gavtrel_gift_pressed.png", "gavtrel_unread_bg.png",
    "highlight.png", "level_btn_back.png", "level_btn_back_current.png", "level_btn_back_lock.png",
    "level_btn_return.png", "level_btn_return_press.png", "little_star_gray.png", "little_star_normal.png",
    "move_tips_circle.png", "move_tips_forbid.png", "new.png", "rotate_arrow.png", "rotate_tips.png",
    "shadow.png", "sight_circle.png", "sight_line.png", "target.png", "toast.png", "win_ball.png",
    "win_ball2.png", "win_light.png", "win_light_gray.png", "win_lose.png", "win_perfect.png", "win_star.png",
    "win_win.png", "pocket_shadow.png", "game_basket.png", "flag_default.png",
    // Frames with a folder in their name; they are also written as files of the same name.
    "ui/10.png", "ui/11.png", "ui/12.png", "ui/loading.png", "ui/newgun.png", "ui/newgunfire.png",
    "ui/oldgun.png", "ui/ready.png", "ui/toast.png"};

// One unit of work; returns false after printing what went wrong.
struct Task {
    // Names the output in the failure message.
    std::string what;
    // Runs on whichever thread claims the task, so it may write only to data that no other task
    // touches.
    std::function<bool()> run;
};

// Runs every task once and returns false if one of them failed. A failure does not stop the
// others, so a single run reports all the outputs that could not be built.
bool runTasks(std::vector<Task>& tasks, int threads) {
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::mutex logLock;
    auto worker = [&] {
        // The atomic increment gives each index to exactly one worker; a worker leaves when the
        // index it draws is past the end.
        for (size_t i = next++; i < tasks.size(); i = next++) {
            if (!tasks[i].run()) {
                ok = false;
                // Keeps the failure lines of different workers from being written at the same
                // time.
                std::lock_guard<std::mutex> lock(logLock);
                std::fprintf(stderr, "assetgen: failed to build %s\n", tasks[i].what.c_str());
            }
        }
    };
    std::vector<std::thread> pool;
    // The calling thread is a worker too, so 4 threads means 3 started here; with 1 or less
    // everything runs on the caller.
    for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
    worker();
    // The workers use locals of this function by reference, so they must end before it returns.
    // Joining also makes their results visible to the caller.
    for (std::thread& t : pool) t.join();
    return ok;
}

// Reads "frame NAME" / "file NAME" lines; a missing path means no scene pictures.
bool readScenePictures(const fs::path& path, std::set<std::string>& frames, std::set<std::string>& files) {
    if (path.empty()) return true;
    std::ifstream in(path);
    // An empty path is fine, but a list that was asked for and cannot be opened is an error.
    if (!in) {
        std::fprintf(stderr, "assetgen: cannot read the scene picture list %s\n", path.c_str());
        return false;
    }
    std::string kind, name;
    int line = 0;
    // Words are split at whitespace, so a picture name cannot contain a space.
    while (in >> kind >> name) {
        ++line;
        // Names become paths under res/: nothing may climb out of it or point elsewhere.
        const fs::path asPath(name);
        // The test compares whole path components: "ui/../x.png" is refused, while "a..b.png" is
        // accepted.
        if (asPath.is_absolute() || std::find(asPath.begin(), asPath.end(), "..") != asPath.end()) {
            std::fprintf(stderr, "%s:%d: picture name %s leaves the res/ folder\n", path.c_str(), line,
                         name.c_str());
            return false;
        }
        if (kind == "frame")
            frames.insert(name);
        else if (kind == "file")
            files.insert(name);
        else {
            std::fprintf(stderr, "%s:%d: expected \"frame NAME\" or \"file NAME\"\n", path.c_str(), line);
            return false;
        }
    }
    return true;
}

// The neutral flag, as the profile shows it before a country is chosen.
Canvas defaultFlag() {
    const Canvas flag = paintNeutralFlag();
    // 320 x 240 shrinks to 120 x 90 by 0.375 in both directions, so the shape is kept.
    Canvas out(120, 90);
    cairo_t* cr = out.cr();
    paint::roundedRect(cr, 0, 0, 120, 90, 6);
    // Clipping before the scale keeps the corner radius at 6 px of the result.
    cairo_clip(cr);
    cairo_scale(cr, 120.0 / flag.width(), 90.0 / flag.height());
    cairo_set_source_surface(cr, flag.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    return out;
}

// Any picture by its name: table and cue art first, then the interface painter.
Canvas paintPicture(const std::string& name) {
    // The first match wins and names not listed here fall through to ui::picture, so a new special
    // case has to stand above that call.
    if (name == "cue.png" || name == "ui/oldgun.png") return table::cue(false);
    if (name == "ui/newgun.png") return table::cue(true);
    if (name == "ui/newgunfire.png") return table::cueGlow();
    if (name == "cue_shadow.png") return table::cueShadow();
    if (name == "pocket_shadow.png") return table::pocketShadow();
    if (name == "game_basket.png") return table::basket();
    if (name == "flag_default.png") return defaultFlag();
    if (name == "pic/game/game_table1.png") return table::tablePicture();
    if (name == "pic/game/game_back.png") return table::roomBackground();
    if (name == "pic/main/main_back.png") return backdrop::menu();
    if (name == "pic/level/level_back.png") return backdrop::levels();
    // The prefix is 14 characters long, and atoi stops at the dot: "pic/ball/icon_8.png" gives
    // ball 8.
    if (startsWith(name, "pic/ball/icon_")) return balls::icon(std::atoi(name.c_str() + 14), 64);
    bool special = false;
    return ui::picture(name, special);
}

// Overwrites an existing target, so the generator can run again over an old output folder.
// copy_file replaces the error code of the folder step, so the copy alone decides the result.
bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "assetgen: cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
    return !ec;
}

// White throughout, with alpha falling from 1 at the centre to 0.7 at 4 px and 0 at the 16 px rim,
// which leaves the colour of the sparks to the particle settings.
Canvas sparkTexture() {
    Canvas c(32, 32);
    paint::paintRadial(c.cr(), 16, 16, 16,
                       {{0.0, paint::rgb(255, 255, 255, 1.0)},
                        {0.25, paint::rgb(255, 255, 255, 0.7)},
                        {1.0, paint::rgb(255, 255, 255, 0.0)}});
    return c;
}

}  // namespace

// Picks the atlas by the start of the frame name. The groups are tried in order and the first hit
// wins: "flag_default.png" goes to ui/a, "cue.png" to pic/a, "win_ball.png" to pic/b, and a name
// with no match, such as "Online.png", to pic/c. The returned names must be among those that
// generate creates in phase two.
std::string atlasFor(const std::string& frame) {
    static const char* const uiHeads[] = {"ui/",   "ui_",  "rank_",   "avatar_border", "coin",
                                          "flag_", "exp_", "winner_", "state_"};
    static const char* const gameHeads[] = {
        "shadow", "highlight", "target", "sight_", "move_tips", "rotate_", "force_", "cue", "pocket_",
        "game_", "shot_point", "tuning", "ball_", "avatar_tips",
        // The match draws the players' pictures between its own: one atlas keeps them one call.
        "avatar_default", "border", "toast", "btn_pause", "btn_setting", "btn_help"};
    static const char* const dialogHeads[] = {"win_",      "little_star", "level_",   "new.png",   "pause_",
                                              "btn_retry", "btn_next",    "btn_prev", "btn_return"};
    for (const char* h : uiHeads)
        if (startsWith(frame, h)) return "ui/a";
    for (const char* h : gameHeads)
        if (startsWith(frame, h)) return "pic/a";
    for (const char* h : dialogHeads)
        if (startsWith(frame, h)) return "pic/b";
    return "pic/c";
}

bool generate(const GeneratorOptions& o) {
    // A set drops names that appear both here and in the scene list, so a frame is painted and
    // packed once.
    std::set<std::string> frames(std::begin(kCodeFrames), std::end(kCodeFrames));
    std::set<std::string> sceneFiles;
    if (!readScenePictures(o.scenePictures, frames, sceneFiles)) return false;
    for (const std::string& f : effects::moveTipsFrames()) frames.insert(f);
    // The flag carousel frames live in the flag sheet, not in the packed atlases.
    for (auto it = frames.begin(); it != frames.end();)
        it = startsWith(*it, "ui/00") ? frames.erase(it) : std::next(it);

    // Phase one: frames painted into per-atlas slots, standalone files written directly.
    const std::vector<std::string> frameList(frames.begin(), frames.end());
    std::vector<Canvas> painted;
    painted.reserve(frameList.size());
    // Canvas has no default constructor, so 1 x 1 canvases fill the slots. Each frame task
    // replaces its own slot, which needs no lock as long as the vector is not resized while tasks
    // run.
    for (size_t i = 0; i < frameList.size(); ++i) painted.emplace_back(1, 1);
    std::vector<Task> tasks;
    for (size_t i = 0; i < frameList.size(); ++i)
        tasks.push_back({"frame " + frameList[i], [&, i] {
                             // Captured by reference, painted and frameList outlive the tasks
                             // because runTasks returns only after all of them have ended.
                             painted[i] = paintPicture(frameList[i]);
                             return true;
                         }});

    const fs::path res = o.out;
    // Queues a picture that is painted and saved in one task. The name and the painter are
    // captured by value, since the task runs after this helper's arguments are gone.
    auto picture = [&](const std::string& name, std::function<Canvas()> make) {
        tasks.push_back({name, [res, name, make] { return make().writePng(res / name); }});
    };
    for (int n = 0; n <= 15; ++n)
        picture("pic/ball/" + std::to_string(n) + ".png", [n] { return balls::numbered(n); });
    const std::pair<const char*, paint::Rgba> challenge[] = {{"black", paint::rgb(28, 28, 32)},
                                                             {"green", paint::rgb(30, 150, 70)},
                                                             {"red", paint::rgb(210, 36, 40)},
                                                             {"yellow", paint::rgb(250, 200, 30)}};
    for (const auto& [colourName, colour] : challenge) {
        // A plain copy is taken because a structured binding cannot be captured by a lambda before
        // C++20.
        const paint::Rgba c = colour;
        picture(std::string("pic/ball/") + colourName + ".png", [c] { return balls::plain(c); });
    }
    // These bytes are already straight RGBA, so they bypass Canvas. Its conversion would take them
    // for premultiplied and turn a colour of 128 at alpha 128 into 255.
    tasks.push_back({"pic/ball/thumb_high_light.png", [res] {
                         const int size = balls::kBallSize;
                         return writeRgbaPng(res / "pic/ball/thumb_high_light.png", size, size,
                                             balls::thumbHighlightRgba(size));
                     }});
    picture("pic/ball/ball_solids.png", [] { return balls::icon(1, 72); });
    picture("pic/ball/ball_stripes.png", [] { return balls::icon(11, 72); });

    // Files named by the code, by the scene files, or both.
    std::set<std::string> files = {
        "pic/game/game_table1.png",  "pic/game/game_back.png",  "pic/game/tuning.png",
        "pic/main/main_back.png",    "pic/main/main_title.png", "pic/main/loading0.png",
        "pic/main/loading1.png",     "pic/main/loading2.png",   "pic/main/loading3.png",
        "pic/level/level_back.png",  "pic/snk/win_back.png",    "pic/snk/progress.png",
        "pic/snk/light_progress.png"};
    // Names with the ui/ folder serve both ways: as atlas frames, queued above, and as files of
    // their own.
    for (const char* f : kCodeFrames)
        if (startsWith(f, "ui/")) files.insert(f);
    // Scene files are filtered before they are painted: names that are not PNGs do not come from a
    // painter, and the ball pictures and the digit strip have their own tasks. Without the
    // exclusions two tasks could write the same file at once.
    for (const std::string& f : sceneFiles)
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0 && !startsWith(f, "pic/ball/") &&
            f != "pic/fnt/exp_digits.png")
            files.insert(f);
    for (const std::string& f : files) picture(f, [f] { return paintPicture(f); });
    // These files repeat the carousel cells of the flag sheet, for uses that open a file instead
    // of a frame.
    for (int i = 1; i <= 8; ++i)
        tasks.push_back({"flag carousel file", [res, i, flags = o.flagFolder] {
                             return writeCarouselFlag(res / ("ui/00" + std::to_string(i) + ".png"), flags, i);
                         }});

    tasks.push_back(
        {"ui/b (flags)", [res, &o] { return writeFlagSheet(res / "ui/b", o.countryTable, o.flagFolder); }});
    // Keeps the default white fill and black outline; at 32 px the page is 512 wide.
    tasks.push_back({"pic/fnt/arial.fnt", [res] {
                         FontStyle style;
                         style.weight = Fonts::Weight::Bold;
                         style.size = 32;
                         style.outline = 2;
                         return bakeFont(res / "pic/fnt/arial.fnt", style);
                     }});
    // Above 40 px bakeFont switches to a page 1024 wide, and the outline of 3 pads each glyph by 5
    // px.
    tasks.push_back({"pic/fnt/score.fnt", [res] {
                         FontStyle style;
                         style.weight = Fonts::Weight::Bold;
                         style.size = 48;
                         style.top = paint::rgb(255, 246, 170);
                         style.bottom = paint::rgb(246, 150, 24);
                         style.outline = 3;
                         style.outlineColour = paint::rgb(70, 30, 0);
                         style.faceName = "Score";
                         return bakeFont(res / "pic/fnt/score.fnt", style);
                     }});
    tasks.push_back(
        {"pic/fnt/exp_digits.png", [res] { return bakeDigitStrip(res / "pic/fnt/exp_digits.png", 24, 32); }});
    tasks.push_back({"ui/Arial.ttf", [res, &o] {
                         return copyFile(o.fontFolder / "LiberationSans-Regular.ttf", res / "ui/Arial.ttf");
                     }});
    tasks.push_back({"pic/move_tips_animations.plist", [res] {
                         return effects::writeMoveTipsAnimation(res / "pic/move_tips_animations.plist");
                     }});
    // The texture is saved first, and the particle file is written only if that worked. Both sit
    // in the same folder, so the bare name "a.png" is enough.
    tasks.push_back({"particle/a.plist", [res] {
                         return sparkTexture().writePng(res / "particle/a.png") &&
                                effects::writeScoreParticles(res / "particle/a.plist", "a.png");
                     }});
    for (const synth::SoundSpec& sound : synth::allSounds())
        tasks.push_back({sound.file, [res, &sound] {
                             // The samples are made inside the task, so synthesis is spread over
                             // the threads as well. The file extension picks the encoder: ".wav"
                             // is written as WAV, anything else as MP3.
                             const std::vector<float> samples = sound.make();
                             const fs::path path = res / sound.file;
                             return path.extension() == ".wav" ? audio::writeWav(path, samples)
                                                               : audio::writeMp3(path, samples);
                         }});
    // Nothing is packed unless all of phase one succeeded. This is also the point after which no
    // task touches the painted slots.
    if (!runTasks(tasks, o.threads)) return false;

    // Phase two: pack and write the atlases.
    std::map<std::string, Atlas> atlases;
    // Creating the four entries up front means an atlas is written even when no frame falls into
    // it. ui/b is absent because the flag task has already written it.
    for (const char* name : {"pic/a", "pic/b", "pic/c", "ui/a"}) atlases[name];
    // Frames are added in the sorted order of frameList, whatever order the threads painted them
    // in, so the same input gives the same sequence. The slots are moved from and must not be used
    // afterwards.
    for (size_t i = 0; i < frameList.size(); ++i)
        atlases[atlasFor(frameList[i])].add(frameList[i], std::move(painted[i]));
    // Each packing task holds a pointer to its own map entry. The map is not changed after this
    // point, so the atlases can be written in parallel without a lock.
    std::vector<Task> packing;
    for (auto& [name, atlas] : atlases)
        packing.push_back({name, [&res, n = name, a = &atlas] { return a->write(res / n); }});
    return runTasks(packing, o.threads);
}
