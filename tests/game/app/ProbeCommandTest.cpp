/*
 * Checks the --probe command by running the game as a separate process and comparing its exit
 * status and the JSON line it prints for each of four requests. The other end is a FakeHttpServer
 * loaded with signed answers, a port whose server is gone, or the game's own server over server.db
 * in the data folder. Settings stored in that folder carry over from one run to the next, so the
 * order of runs within a test matters. In the printed lines code 1 is success, -1 a request that
 * got no answer and -2 an answer that was not accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RackmoorRun.h"
#include "protocol/Answers.h"
#include "support/FakeHttpServer.h"
#include "support/TempDir.h"

using rackmoor_run::runRackmoor;

namespace {

// The four answers of a working server, signed with the built-in constants.
void answerAll(FakeHttpServer& server) {
    // Default constants must equal those the game uses without a server_constants setting; with
    // others the probe refuses these answers, as the stored-setting test shows.
    const protocol::SignatureConstants c;
    protocol::OpponentAnswer opponent;
    opponent.id1 = 41;
    opponent.id2 = 7;
    // The quotes in the nickname make the probe escape them in its output. The numbers come back
    // there in this order: icon 55, score 900, hasbuygun 0, style 6, then 30 successes, 20
    // failures and escaperate 1.
    opponent.profile = {"", "Jo \"Cue\" Lee", 55, 900, 0, 6, 30, 20, 1};
    server.setAnswerFor("/getPlayer.php", 200, protocol::buildOpponentAnswer(opponent, c));
    server.setAnswerFor("/updatePlayer.php", 200, protocol::buildUpdateAnswer("0", c));
    server.setAnswerFor("/getShareReward.php", 200, protocol::buildRewardAnswer({1, 12, 3}, c));
    server.setAnswerFor("/getRank.php", 200, protocol::buildRankAnswer({{false, "1", 20, "Zoë", 9000}}, c));
}

}  // namespace

TEST(ProbeCommandTest, PrintsOneDecodedLinePerRequestAndExitsZeroWhenAllSucceed) {
    FakeHttpServer server;
    answerAll(server);
    TempDir data;
    TempDir scratch;
    // The address without its final "/" gets one.
    std::string base = server.url();
    base.pop_back();
    const auto run = runRackmoor(scratch, "--probe --server " + base + " --data-dir " + data.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "{\"request\":\"getPlayer\",\"code\":1,\"id1\":41,\"id2\":7,\"opponent\":{\"nickname\":\"Jo "
        "\\\"Cue\\\" Lee\",\"icon\":55,\"score\":900,\"hasbuygun\":0,\"style\":6,\"successtimes\":30,"
        "\"failedtimes\":20,\"escaperate\":1}}\n"
        "{\"request\":\"updatePlayer\",\"code\":1}\n"
        "{\"request\":\"getRewards\",\"code\":1,\"reward\":1,\"total\":12,\"today\":3}\n"
        "{\"request\":\"getRankList\",\"code\":1,\"num\":1,\"players\":[{\"me\":0,\"rank\":\"1\",\"icon\":20,"
        "\"nickname\":\"Zoë\",\"exp\":9000}]}\n");
    // The fresh profile goes out with the neutral flag rather than "none", which a server refuses.
    const std::string sent = server.lastBodyFor("/getPlayer.php");
    // The & on both sides ties the match to the whole icon field, so a longer value with the same
    // start would fail.
    EXPECT_NE(sent.find("&icon=MjQ2&"), std::string::npos) << sent;

    // One failure is enough for exit status 1.
    server.setAnswerFor("/getShareReward.php", 200, "{\"res\":\"MQ==\"}");
    const auto failing =
        runRackmoor(scratch, "--probe --server " + server.url() + " --data-dir " + data.path());
    EXPECT_EQ(failing.status, 1);
    // The other three answers are still good, so this one refused request alone turns the exit
    // status to 1.
    EXPECT_NE(failing.out.find("{\"request\":\"getRewards\",\"code\":-2}\n"), std::string::npos)
        << failing.out;
}

TEST(ProbeCommandTest, TheStoredServerSettingIsUsedWithoutServerOption) {
    FakeHttpServer server;
    answerAll(server);
    TempDir data;
    TempDir scratch;
    const auto set =
        runRackmoor(scratch, "--setting server_base=" + server.url() + " --data-dir " + data.path());
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "");
    const auto probe = runRackmoor(scratch, "--probe --data-dir " + data.path());
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_FALSE(std::filesystem::exists(data.file("server.db"))) << "no server of its own when one is set";
    // Other constants in the settings: the fake server's answers no longer match their signatures.
    ASSERT_EQ(
        runRackmoor(scratch, "--setting server_constants=Abcd,Efghi,Jklm --data-dir " + data.path()).status,
        0);
    const auto forged = runRackmoor(scratch, "--probe --data-dir " + data.path());
    EXPECT_EQ(forged.status, 1);
    // The address stored earlier is still in effect: the fake server does answer, which is why the
    // code is -2 and not -1.
    EXPECT_NE(forged.out.find("{\"request\":\"getPlayer\",\"code\":-2}"), std::string::npos) << forged.out;
    // Removing the address brings back the game's own server.
    ASSERT_EQ(
        runRackmoor(scratch, "--setting server_base= --setting server_constants= --data-dir " + data.path())
            .status,
        0);
    EXPECT_EQ(runRackmoor(scratch, "--probe --data-dir " + data.path()).status, 0);
    // The same file check as above now has the opposite result, since this is the first probe in
    // the folder to use the game's own server.
    EXPECT_TRUE(std::filesystem::exists(data.file("server.db")));
}

TEST(ProbeCommandTest, AnUnreachableServerFailsEveryRequest) {
    TempDir data;
    TempDir scratch;
    int port = 0;
    {
        // Lives only for this block: the port was valid a moment ago, and once the object is
        // destroyed nothing is expected to listen there.
        FakeHttpServer gone;
        port = gone.port();
    }
    const auto run = runRackmoor(
        scratch, "--probe --server http://127.0.0.1:" + std::to_string(port) + "/ --data-dir " + data.path());
    EXPECT_EQ(run.status, 1);
    // The whole output is compared, which shows that a failed request does not stop the ones after
    // it.
    EXPECT_EQ(run.out,
              "{\"request\":\"getPlayer\",\"code\":-1}\n{\"request\":\"updatePlayer\",\"code\":-1}\n"
              "{\"request\":\"getRewards\",\"code\":-1}\n{\"request\":\"getRankList\",\"code\":-1}\n");
}

TEST(ProbeCommandTest, AFreshInstallProbesItsOwnServer) {
    TempDir data;
    TempDir scratch;
    const auto run = runRackmoor(scratch, "--probe --data-dir " + data.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const char* request : {"getPlayer", "updatePlayer", "getRewards", "getRankList"})
        EXPECT_NE(run.out.find(std::string("{\"request\":\"") + request + "\",\"code\":1"), std::string::npos)
            << request << "\n"
            << run.out;
    // The seeded opponents are what a fresh install finds, and the ranking ends with its own row.
    EXPECT_NE(run.out.find("\"opponent\":{\"nickname\":"), std::string::npos);
    // A row with me set to 1 is the player's own; the fake ranking in the first test holds a row
    // with 0.
    EXPECT_NE(run.out.find("{\"me\":1,"), std::string::npos);
}

TEST(ProbeCommandTest, AnUnusableServerDatabaseLeavesTheGamePlayingOffline) {
    TempDir data;
    TempDir scratch;
    // A folder where the database file should be: the game's own server cannot open it.
    ASSERT_TRUE(std::filesystem::create_directory(data.file("server.db")));
    const auto game = runRackmoor(scratch, "--headless --frames 30 --data-dir " + data.path());
    EXPECT_EQ(game.status, 0) << game.err;
    EXPECT_NE(game.err.find("the game's own server could not start"), std::string::npos) << game.err;
    EXPECT_TRUE(std::filesystem::exists(data.file("settings.dat"))) << "the records are still saved";

    const auto probe = runRackmoor(scratch, "--probe --data-dir " + data.path());
    // The same blocked folder gives two outcomes: the game plays on and exits 0, while the probe,
    // which has nothing else to do, reports four failures and exits 1.
    EXPECT_EQ(probe.status, 1);
    EXPECT_EQ(probe.out,
              "{\"request\":\"getPlayer\",\"code\":-1}\n{\"request\":\"updatePlayer\",\"code\":-1}\n"
              "{\"request\":\"getRewards\",\"code\":-1}\n{\"request\":\"getRankList\",\"code\":-1}\n");
}
