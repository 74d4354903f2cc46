// Shot scripts: the parser's acceptance and its FILE:LINE messages, and the trace lines that a
// run writes and the regression comparison reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "game/match/ShotScript.h"
#include "game/match/ShotTrace.h"
#include "support/TempDir.h"

namespace {

// The text packs the layouts a script may use into one parse: a comment line, an empty line, a
// line of only blanks, fields split by tabs or several spaces, a trailing comment, a CRLF ending
// and a last line without a newline.
TEST(ShotScriptTest, ReadsShotsSkippingCommentsAndBlankLines) {
    ShotScript script;
    std::string error;
    const std::string text =
        "# break\n"
        "0 100 0 0\n"
        "\n"
        "   \t\n"
        "-45.5\t50  0.3 -0.4   # draw with side\r\n"
        "720 0 1 0";
    ASSERT_TRUE(script.parse(text, "s.txt", error)) << error;
    ASSERT_EQ(script.getShots().size(), 3u);
    const ScriptedShot& drawn = script.getShots()[1];
    EXPECT_FLOAT_EQ(drawn.angleDegrees, -45.5f);
    EXPECT_FLOAT_EQ(drawn.force, 50.0f);
    EXPECT_FLOAT_EQ(drawn.shotPoint.x, 0.3f);
    EXPECT_FLOAT_EQ(drawn.shotPoint.y, -0.4f);
    EXPECT_EQ(drawn.line, 5);
    EXPECT_EQ(script.getShots()[2].line, 6) << "a last line without newline still counts";
    // The point (1, 0) has length exactly 1, so the disc check must let equality through.
    EXPECT_FLOAT_EQ(script.getShots()[2].shotPoint.x, 1.0f) << "the rim of the disc is inside";
}

// Each case is a whole script, and its message is compared in full, so rewording a parser message
// means changing this table too.
TEST(ShotScriptTest, MalformedLinesNameFileAndLineAndKeepNoShots) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The cases go from field count to number format to range. "nan", "inf" and "0x10" are forms
    // that strtod accepts, so the parser has to refuse them itself, and "0.1.2" shows that a
    // readable prefix is not enough. Side and follow are judged together: 0.8 and 0.8 are each
    // below 1, but 0.64 + 0.64 = 1.28 lies outside the disc.
    const Case cases[] = {
        {"0 100 0\n", "s.txt:1: expected 4 fields ANGLE FORCE SIDE FOLLOW, found 3"},
        {"0 100 0 0 5\n", "s.txt:1: expected 4 fields ANGLE FORCE SIDE FOLLOW, found 5"},
        {"0 50 0 0\n#\nx 50 0 0\n", "s.txt:3: angle 'x' is not a finite number"},
        {"0 1e999 0 0\n", "s.txt:1: force '1e999' is not a finite number"},
        {"0 nan 0 0\n", "s.txt:1: force 'nan' is not a finite number"},
        {"inf 50 0 0\n", "s.txt:1: angle 'inf' is not a finite number"},
        {"0 0x10 0 0\n", "s.txt:1: force '0x10' is not a finite number"},
        {"0 50 0.1.2 0\n", "s.txt:1: side '0.1.2' is not a finite number"},
        {"0 100.5 0 0\n", "s.txt:1: force 100.5 is outside 0-100"},
        {"0 -1 0 0\n", "s.txt:1: force -1 is outside 0-100"},
        {"0 50 0.8 0.8\n", "s.txt:1: shot point (0.8, 0.8) is outside the unit disc"},
        {"0 50 0 0\n\n0 50 0 -1.01\n", "s.txt:3: shot point (0, -1.01) is outside the unit disc"},
    };
    for (const Case& c : cases) {
        ShotScript script;
        std::string setupError;
        // A good script is loaded first so that the emptiness check below means something: a
        // failed parse must also drop the shots of an earlier successful one, not just add none of
        // its own.
        ASSERT_TRUE(script.parse("10 10 0 0\n", "s.txt", setupError)) << setupError;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, "s.txt", error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_TRUE(script.getShots().empty()) << "nothing of a bad script may be played: " << c.text;
    }
}

TEST(ShotScriptTest, MissingFileIsReported) {
    TempDir dir;
    ShotScript script;
    std::string error;
    EXPECT_FALSE(script.loadFile(dir.file("none.txt"), error));
    // The tail after the last colon is the system's text for a file that does not exist, so this
    // comparison depends on the platform's wording.
    EXPECT_EQ(error, dir.file("none.txt") + ": cannot read the shot script: No such file or directory");

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadFile opens it. The script object that just failed is reused, so a failure
    // must not spoil a later load.
    std::ofstream(dir.file("ok.txt")) << "90 20 0 0.5\n";
    ASSERT_TRUE(script.loadFile(dir.file("ok.txt"), error)) << error;
    ASSERT_EQ(script.getShots().size(), 1u);
}

// Builds the shot that the trace tests below start from, with neither prediction nor judgement
// set. Ball 7 comes last and is still on the table: the tests that check line endings or change
// balls[2] rely on that order.
TracedShot sampleShot() {
    TracedShot shot;
    shot.shot = 3;
    shot.frames = 612;
    shot.firstHit = 7;
    shot.cushionContacts = 11;
    shot.cueCushionFirst = true;
    shot.potted = {4, 0};
    // The coordinates are picked for rounding to three decimals: 264.0004 loses its tail, 12.3456
    // rounds up to 12.346, and -0.0001 must come out as 0.000 without a minus sign.
    shot.balls = {{0, 267.0f, 264.0004f, false}, {4, -0.0001f, 12.3456f, false}, {7, 801.25f, 264.0f, true}};
    return shot;
}

TEST(ShotScriptTest, TraceLinesHaveFixedDecimalsAndReadBack) {
    const std::string line = ShotTrace::formatLine(sampleShot());
    EXPECT_EQ(line,
              "{\"shot\":3,\"frames\":612,\"firstHit\":7,\"cushionContacts\":11,\"cueCushionFirst\":true,"
              "\"potted\":[4,0],\"balls\":[{\"number\":0,\"x\":267.000,\"y\":264.000,\"inTable\":false},"
              "{\"number\":4,\"x\":0.000,\"y\":12.346,\"inTable\":false},"
              "{\"number\":7,\"x\":801.250,\"y\":264.000,\"inTable\":true}]}");

    TracedShot back;
    std::string error;
    ASSERT_TRUE(ShotTrace::parseLine(line, back, error)) << error;
    // The round trip is checked on the text, not on the floats, because the line keeps only three
    // decimals: 12.3456 comes back as 12.346, yet formatting it again must give the same bytes.
    EXPECT_EQ(ShotTrace::formatLine(back), line);

    TracedShot none = sampleShot();
    none.firstHit = -1;
    none.potted.clear();
    // The target still holds first hit 7 and two potted balls from the previous parse, so reading
    // into a used object has to replace the old values, the potted list included.
    ASSERT_TRUE(ShotTrace::parseLine(ShotTrace::formatLine(none), back, error)) << error;
    EXPECT_EQ(back.firstHit, -1);
    EXPECT_TRUE(back.potted.empty());
}

// JSON has no notation for NaN, so the writer puts null to keep the line well formed, and the
// reader refuses it. The message names the ball by its number, 7, not by its index, 2.
TEST(ShotScriptTest, NonFiniteCoordinatesAreWrittenAsNullAndRejectedOnReading) {
    TracedShot shot = sampleShot();
    shot.balls[2].x = std::numeric_limits<float>::quiet_NaN();
    const std::string line = ShotTrace::formatLine(shot);
    EXPECT_NE(line.find("\"x\":null"), std::string::npos) << line;
    TracedShot back;
    std::string error;
    EXPECT_FALSE(ShotTrace::parseLine(line, back, error));
    EXPECT_EQ(error, "ball 7 has no numeric x and y");
}

TEST(ShotScriptTest, BrokenTraceLinesAreRejected) {
    // In order: empty text, a list instead of an object, missing fields, a negative frame count, a
    // quoted ball number, a fractional potted number and 0 where a true/false is needed. The
    // reader converts none of these to a nearby valid value.
    const char* lines[] = {
        "",
        "[]",
        "{\"shot\":0}",
        "{\"shot\":0,\"frames\":-1,\"firstHit\":null,\"cushionContacts\":0,\"cueCushionFirst\":false,"
        "\"potted\":[],"
        "\"balls\":[]}",
        "{\"shot\":0,\"frames\":1,\"firstHit\":\"7\",\"cushionContacts\":0,\"cueCushionFirst\":false,"
        "\"potted\":[],"
        "\"balls\":[]}",
        "{\"shot\":0,\"frames\":1,\"firstHit\":null,\"cushionContacts\":0,\"cueCushionFirst\":false,"
        "\"potted\":[1.5],"
        "\"balls\":[]}",
        "{\"shot\":0,\"frames\":1,\"firstHit\":null,\"cushionContacts\":0,\"cueCushionFirst\":0,\"potted\":[]"
        ","
        "\"balls\":[]}",
    };
    for (const char* line : lines) {
        TracedShot back;
        std::string error;
        EXPECT_FALSE(ShotTrace::parseLine(line, back, error)) << line;
        // Only the presence of a message is required here, so its wording is not pinned by this
        // test.
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(ShotScriptTest, AimPlaceAndShotsAlongTheSight) {
    using Kind = ScriptedShot::Kind;
    ShotScript script;
    std::string error;
    ASSERT_TRUE(script.parse(
        "place 267 264\naim 801.5 264  # the apex\n- 40 0.2 -0.3\naim 0 528\n-45 10 0 0\n", "s.txt", error))
        << error;
    const std::vector<ScriptedShot>& steps = script.getShots();
    // Place and aim lines are steps of their own, kept in script order beside the shots, so five
    // lines give five entries.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].kind, Kind::Place);
    EXPECT_FLOAT_EQ(steps[0].point.x, 267.0f);
    EXPECT_EQ(steps[1].kind, Kind::Aim);
    EXPECT_FLOAT_EQ(steps[1].point.x, 801.5f);
    EXPECT_FLOAT_EQ(steps[1].point.y, 264.0f);
    EXPECT_EQ(steps[2].kind, Kind::Shot);
    // A lone "-" in the angle field means the shot follows the sight, while "-45" in the last step
    // is an ordinary negative angle; the parser must compare the whole field, not its first
    // character.
    EXPECT_TRUE(steps[2].alongSight);
    EXPECT_FLOAT_EQ(steps[2].force, 40.0f);
    EXPECT_FLOAT_EQ(steps[2].shotPoint.y, -0.3f);
    EXPECT_EQ(steps[2].line, 3);
    EXPECT_FLOAT_EQ(steps[3].point.y, 528.0f) << "the table's edge is inside";
    EXPECT_FALSE(steps[4].alongSight);
}

TEST(ShotScriptTest, MalformedAimAndPlaceLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // After aim or place the message counts only the numbers, so a bare "aim" has 0, while a shot
    // line counts its dash as a field, giving 3 for "- 40 0". The words are case-sensitive: "AIM 1
    // 1" is read as a shot line with three fields. The dash has its meaning only in the angle
    // field and only alone, so "--" there, or "-" as the force, is a bad number.
    const Case cases[] = {
        {"aim 100\n", "s.txt:1: expected aim X Y, found 1 number"},
        {"place 1 2 3\n", "s.txt:1: expected place X Y, found 3 numbers"},
        {"aim\n", "s.txt:1: expected aim X Y, found 0 numbers"},
        {"aim nan 100\n", "s.txt:1: aim x 'nan' is not a finite number"},
        {"place 100 inf\n", "s.txt:1: place y 'inf' is not a finite number"},
        {"aim 100 1e999\n", "s.txt:1: aim y '1e999' is not a finite number"},
        {"0 50 0 0\nplace -1 100\n", "s.txt:2: place point (-1, 100) is outside the table 0-1068 x 0-528"},
        {"aim 1068.5 0\n", "s.txt:1: aim point (1068.5, 0) is outside the table 0-1068 x 0-528"},
        {"place 10 529\n", "s.txt:1: place point (10, 529) is outside the table 0-1068 x 0-528"},
        {"- 101 0 0\n", "s.txt:1: force 101 is outside 0-100"},
        {"- 40 0\n", "s.txt:1: expected 4 fields ANGLE FORCE SIDE FOLLOW, found 3"},
        {"-- 40 0 0\n", "s.txt:1: angle '--' is not a finite number"},
        {"- - 0 0\n", "s.txt:1: force '-' is not a finite number"},
        {"AIM 1 1\n", "s.txt:1: expected 4 fields ANGLE FORCE SIDE FOLLOW, found 3"},
    };
    for (const Case& c : cases) {
        ShotScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, "s.txt", error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_TRUE(script.getShots().empty()) << c.text;
    }
}

TEST(ShotScriptTest, ThePredictionRidesOnTheTraceLineAndOldLinesReadWithout) {
    TracedShot shot = sampleShot();
    const std::string old = ShotTrace::formatLine(shot);
    // The prediction is written only when its flag is set, which keeps lines without one
    // unchanged.
    EXPECT_EQ(old.find("predicted"), std::string::npos);
    shot.hasPrediction = true;
    shot.predictedFirstHit = 7;
    shot.ghostX = 706.12345f;
    shot.ghostY = 264.0f;
    const std::string line = ShotTrace::formatLine(shot);
    EXPECT_TRUE(
        line.ends_with("\"inTable\":true}],\"predicted\":{\"firstHit\":7,\"ghost\":[706.123,264.000]}}"))
        << line;
    TracedShot back;
    std::string error;
    ASSERT_TRUE(ShotTrace::parseLine(line, back, error)) << error;
    EXPECT_EQ(ShotTrace::formatLine(back), line);
    shot.predictedFirstHit = -1;
    ASSERT_TRUE(ShotTrace::parseLine(ShotTrace::formatLine(shot), back, error)) << error;
    EXPECT_EQ(back.predictedFirstHit, -1) << "a cushion first is null";
    // The target carries a prediction from the parse just above, so this also checks that a line
    // without one clears the flag.
    ASSERT_TRUE(ShotTrace::parseLine(old, back, error)) << error;
    EXPECT_FALSE(back.hasPrediction);

    // Cuts off the closing brace so that each tail below can add its field and close the object
    // itself. The rest of the line stays valid, which leaves the tail as the only reason to refuse
    // it.
    const std::string head = old.substr(0, old.size() - 1);
    // The tails are a number instead of an object, no firstHit, a ghost with one coordinate, a
    // quoted firstHit and a null coordinate. All share one message that states the expected shape.
    for (const char* bad : {",\"predicted\":1}", ",\"predicted\":{\"ghost\":[1,2]}}",
                            ",\"predicted\":{\"firstHit\":null,\"ghost\":[1]}}",
                            ",\"predicted\":{\"firstHit\":\"7\",\"ghost\":[1,2]}}",
                            ",\"predicted\":{\"firstHit\":null,\"ghost\":[null,2]}}"}) {
        EXPECT_FALSE(ShotTrace::parseLine(head + bad, back, error)) << bad;
        EXPECT_EQ(error, "\"predicted\" is not {\"firstHit\": number or null, \"ghost\": [x, y]}") << bad;
    }
}

TEST(ShotScriptTest, TheJudgementRidesOnTheTraceLineAndBrokenOnesAreRejected) {
    TracedShot shot = sampleShot();
    shot.hasJudgement = true;
    shot.shooter = 2;
    // The quotes inside the text force escaping: they are written as \" and must be turned back on
    // reading, or the round trip below would differ.
    shot.foul = "Say \"no\"";
    shot.groups[0] = "stripes";
    shot.groups[1] = "solids";
    shot.outcome = "result";
    shot.winner = 1;
    shot.nextGame = true;
    const std::string line = ShotTrace::formatLine(shot);
    EXPECT_TRUE(
        line.ends_with(",\"shooter\":2,\"foul\":\"Say \\\"no\\\"\",\"groups\":[\"stripes\",\"solids\"],"
                       "\"outcome\":\"result\",\"winner\":1,\"nextGame\":true}"))
        << line;
    TracedShot back;
    std::string error;
    ASSERT_TRUE(ShotTrace::parseLine(line, back, error)) << error;
    EXPECT_EQ(ShotTrace::formatLine(back), line);

    // No foul, open groups, no winner: nulls, and the winner and nextGame fields are left out.
    TracedShot open = sampleShot();
    open.hasJudgement = true;
    open.shooter = 1;
    open.outcome = "pass";
    const std::string plain = ShotTrace::formatLine(open);
    EXPECT_TRUE(plain.ends_with(",\"shooter\":1,\"foul\":null,\"groups\":[null,null],\"outcome\":\"pass\"}"))
        << plain;
    ASSERT_TRUE(ShotTrace::parseLine(plain, back, error)) << error;
    // The previous parse left a foul, both groups, winner 1 and nextGame true in this object, so
    // the check shows that nulls and left-out fields reset them instead of letting the old values
    // stand.
    EXPECT_TRUE(back.foul.empty() && back.groups[0].empty() && back.winner == 0 && !back.nextGame);

    const std::string head = ShotTrace::formatLine(sampleShot());
    const std::string stem = head.substr(0, head.size() - 1);
    // Each tail breaks one rule of an otherwise good judgement. An empty "foul" text is refused
    // because an empty string in the struct already means no foul, which is written as null. The
    // winner is tied to the outcome in both directions: 1 after a pass is refused, and so is 0
    // after a result.
    const struct {
        const char* tail;
        const char* message;
    } cases[] = {
        {",\"shooter\":1,\"foul\":null,\"groups\":[null,null],\"outcome\":\"won\"}",
         "\"outcome\" is not continue, pass, ballInHand, rerack or result"},
        {",\"shooter\":3,\"foul\":null,\"groups\":[null,null],\"outcome\":\"pass\"}",
         "\"shooter\" is not 1 or 2"},
        {",\"foul\":null,\"groups\":[null,null],\"outcome\":\"pass\"}",
         "\"shooter\" is missing or not an integer"},
        {",\"shooter\":1,\"foul\":\"\",\"groups\":[null,null],\"outcome\":\"pass\"}",
         "\"foul\" is missing or not a text or null"},
        {",\"shooter\":1,\"foul\":null,\"groups\":[null],\"outcome\":\"pass\"}",
         "\"groups\" is not a list of two"},
        {",\"shooter\":1,\"foul\":null,\"groups\":[\"reds\",null],\"outcome\":\"pass\"}",
         "\"groups\" holds something that is not \"solids\", \"stripes\" or null"},
        {",\"shooter\":1,\"foul\":null,\"groups\":[null,null],\"outcome\":\"pass\",\"winner\":1}",
         "\"winner\" is not 1 or 2 after a result"},
        {",\"shooter\":1,\"foul\":null,\"groups\":[null,null],\"outcome\":\"result\",\"winner\":0}",
         "\"winner\" is not 1 or 2 after a result"},
        {",\"shooter\":1,\"foul\":null,\"groups\":[null,null],\"outcome\":\"pass\",\"nextGame\":1}",
         "\"nextGame\" is not true/false"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ShotTrace::parseLine(stem + c.tail, back, error)) << c.tail;
        EXPECT_EQ(error, c.message) << c.tail;
    }
}

}  // namespace

// Any finite angle is taken modulo one turn (so the sight and the shot agree however many turns
// it names); a number that is not finite once read is refused, an underflow is not.
TEST(ShotScriptTest, AnglesAreReducedToOneTurn) {
    struct Case {
        const char* angle;
        double degrees;
    };
    // The reduction keeps the sign, as fmod does: -1080.5 leaves -0.5, not 359.5. The value 3.5e38
    // is above the largest float, about 3.4e38, so the angle has to be reduced as a double before
    // it is narrowed. 1e-400 is too small for a double and reads as 0.
    const std::vector<Case> cases = {
        {"90", 90.0},
        {"-30", -30.0},
        {"359.5", 359.5},
        {"720.25", 0.25},
        {"-1080.5", -0.5},
        {"3.6e7", std::fmod(3.6e7, 360.0)},
        {"3.5e38", std::fmod(3.5e38, 360.0)},
        {"1e300", std::fmod(1e300, 360.0)},
        {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        ShotScript script;
        std::string error;
        ASSERT_TRUE(script.parse(std::string(c.angle) + " 20 0 0\n", "s.txt", error))
            << c.angle << ": " << error;
        ASSERT_EQ(script.getShots().size(), 1u);
        const float got = script.getShots()[0].angleDegrees;
        EXPECT_TRUE(std::isfinite(got)) << c.angle;
        EXPECT_LT(std::fabs(got), 360.0f) << c.angle;
        // The comparison is exact, so the parser must take the remainder in double and round to
        // float once; working in float throughout would drift for large angles.
        EXPECT_EQ(got, static_cast<float>(c.degrees)) << c.angle;
    }
    ShotScript script;
    std::string error;
    EXPECT_FALSE(script.parse("90 20 0 0\n2e999 20 0 0\n", "s.txt", error));
    EXPECT_EQ(error, "s.txt:2: angle '2e999' is not a finite number");
    // An underflow elsewhere is a tiny number, not a non-finite one.
    EXPECT_TRUE(script.parse("90 1e-400 0 0\n", "s.txt", error)) << error;
}

// Binary junk, a byte-order mark and huge fields come back as short printable excerpts; only
// regular files up to the cap are read.
TEST(ShotScriptTest, HostileFilesGiveShortPrintableMessages) {
    ShotScript script;
    std::string error;
    // A UTF-8 byte-order mark at the start is skipped, not taken as part of the angle. The literal
    // is split after it because a hex escape runs on over following hex digits and would swallow
    // the "90".
    ASSERT_TRUE(
        script.parse("\xEF\xBB\xBF"
                     "90 20 0 0\n",
                     "s.txt", error))
        << error;
    EXPECT_EQ(script.getShots().size(), 1u);
    EXPECT_FALSE(script.parse("90 \x01\xff 0 0\n", "s.txt", error));
    EXPECT_EQ(error, "s.txt:1: force '\\x01\\xff' is not a finite number");
    // The field is 10 << 20 = 10485760 nines and an x. The message must hold only a cut excerpt,
    // marked by "...", so that one bad field cannot flood the output.
    EXPECT_FALSE(script.parse(std::string(10 << 20, '9') + "x 20 0 0\n", "s.txt", error));
    EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
    EXPECT_NE(error.find("..."), std::string::npos);

    TempDir dir;
    // The two devices never reach an end of file, so a loader that read first and checked the size
    // afterwards would not return. The directory is the third kind of path that is not a regular
    // file.
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), dir.path()}) {
        EXPECT_FALSE(script.loadFile(path, error)) << path;
        // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
        // reason after it open.
        EXPECT_EQ(error.rfind(path + ": cannot read the shot script: ", 0), 0u) << error;
    }
    {
        // The inner block closes the stream, so the whole file is on disk before loadFile looks at
        // its size.
        std::ofstream big(dir.file("big.txt"));
        const std::string line = "90 20 0 0\n";
        // The loop ends only once more than MAX_FILE_BYTES bytes are written, so the file is over
        // the cap by at least one byte and at most one line. Its lines are all valid shots, which
        // leaves the size as the only ground for refusal.
        for (size_t written = 0; written <= ShotScript::MAX_FILE_BYTES; written += line.size()) big << line;
    }
    EXPECT_FALSE(script.loadFile(dir.file("big.txt"), error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(script.getShots().empty());
}
