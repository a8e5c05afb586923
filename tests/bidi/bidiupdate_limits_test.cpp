// The real bidiupdate (test build) at its limits: the overall time limit,
// the signals that stop a run, the stale work files of killed runs that the
// next run removes, the most media it takes from a printer, and the SNMP
// peer it finds in a device URI.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bidi/BiDiExit.h"
#include "mediacatalog/mediacatalogutil.h"
#include "tests/bidi/bidiupdate_run.h"

namespace tvx::test {
namespace {

using namespace tvx::bidi;
using Clock = std::chrono::steady_clock;

const std::string kModelPPD = "ppd/TavorinexArcM750XLS.ppd";
const std::string kQueue = "Arc";

class BidiupdateLimitsTest : public BidiupdateTest {
 protected:
  // A queue made from the model PPD with the catalog of the media-basic
  // printer: both files exist before the run under test.
  void makeQueue() {
    installPPD(kQueue, kModelPPD);
    const SimPrinter& basic = sharedPrinter("media-basic");
    ASSERT_TRUE(basic.running());
    ASSERT_EQ(bidiupdate({"-M", kQueue, basic.address()}).status, kDone);
    ppd_ = ppdOf(kQueue);
    catalog_ = readFile(catalogFile(kQueue));
    ASSERT_FALSE(catalog_.empty());
  }

  // The queue's files are what they were before the run under test.
  void expectUnchanged(const std::string& what) {
    EXPECT_TRUE(ppdOf(kQueue) == ppd_) << what << ": the PPD changed";
    EXPECT_TRUE(readFile(catalogFile(kQueue)) == catalog_) << what << ": the catalog changed";
  }

  // Work files and stage folders that runs left behind.
  std::vector<std::string> leftovers() {
    std::vector<std::string> left;
    for (const std::string& name : folderEntries(ppdFolder())) {
      if (name != kQueue + ".ppd") left.push_back(ppdFolder() + name);
    }
    for (const std::string& name : folderEntries(catalogFolder())) {
      if (name != kQueue) left.push_back(catalogFolder() + name);
    }
    for (const std::string& name : folderEntries(tmpFolder())) {
      if (name.starts_with("bidiupdate.")) left.push_back(tmpFolder() + name);
    }
    return left;
  }

  // Waits until a run has made its stage folder; false after 20 s.
  bool waitForStage() {
    for (int tries = 0; tries < 400; ++tries) {
      for (const std::string& name : folderEntries(tmpFolder())) {
        if (name.starts_with("bidiupdate.")) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Sets the modification time of `path` (never following a link) two
  // minutes back.
  static void age(const std::string& path) {
    const std::time_t old = std::time(nullptr) - 120;
    const struct timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  std::string ppd_;
  std::string catalog_;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(BidiupdateLimitsTest, TimeLimitStopsASlowPrinterWith12AndChangesNothing) {
  makeQueue();
  SimPrinter slow("slow");
  ASSERT_TRUE(slow.running());
  for (const char* letter : {"-M", "-A"}) {
    const Clock::time_point start = Clock::now();
    Finished run = bidiupdate({"--time-limit", "2", letter, kQueue, slow.address()});
    const double took = secondsSince(start);
    EXPECT_EQ(run.status, kQueryFailed) << letter;
    EXPECT_EQ(run.out + run.err, "") << letter;
    EXPECT_GE(took, 2.0) << letter;
    EXPECT_LT(took, 4.0) << letter;
    expectUnchanged(letter);
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << letter;
  }
}

// A printer that never answers: each request would wait 9 s three times.
TEST_F(BidiupdateLimitsTest, TimeLimitCutsARequestThatGetsNoAnswer) {
  makeQueue();
  SimPrinter silent("no-agent");
  const Clock::time_point start = Clock::now();
  Finished run = bidiupdate({"--time-limit", "2", "-A", kQueue, silent.address()});
  const double took = secondsSince(start);
  EXPECT_EQ(run.status, kQueryFailed);
  EXPECT_GE(took, 2.0);
  EXPECT_LT(took, 4.0);
  expectUnchanged("no agent");
}

// The media update of -A is done within a second; the installable options
// then take many seconds. Past the limit, the media that the run had
// already written into its copies do not reach the queue either.
TEST_F(BidiupdateLimitsTest, UpdatesDoneBeforeTheLimitPassedAreNotKeptEither) {
  makeQueue();
  const std::string scenario = makeScenario("slow-after-media", root_ + "/scenarios");
  ASSERT_FALSE(scenario.empty());
  SimPrinter printer(scenario);
  ASSERT_TRUE(printer.running());
  // The media update alone is done well within the limit (first: the
  // simulated printer serves one slow request at a time).
  installPPD("Control", kModelPPD);
  EXPECT_EQ(bidiupdate({"--time-limit", "4", "-M", "Control", printer.address()}).status, kDone);
  EXPECT_TRUE(ppdOf("Control") != readFile(sourceFile(kModelPPD)));
  Finished run = bidiupdate({"--time-limit", "4", "-A", kQueue, printer.address()});
  EXPECT_EQ(run.status, kQueryFailed);
  expectUnchanged("-A past its limit");
  std::vector<std::string> left = leftovers();
  std::erase_if(left, [](const std::string& path) { return path.find("Control") != std::string::npos; });
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(BidiupdateLimitsTest, WrongTimeLimitsExit11) {
  makeQueue();
  const SimPrinter& printer = sharedPrinter("full");
  for (const char* limit : {"0", "86401", "1000000", "-5", "5s", " 5", ""}) {
    Finished run = bidiupdate({"--time-limit", limit, "-M", kQueue, printer.address()});
    EXPECT_EQ(run.status, kWrongCommandLine) << "'" << limit << "'";
  }
  EXPECT_EQ(bidiupdate({"-M", kQueue, printer.address(), "--time-limit", "5"}).status, kWrongCommandLine);
  EXPECT_EQ(bidiupdate({"--time-limit", "5"}).status, kWrongCommandLine);
  expectUnchanged("wrong time limits");
  EXPECT_EQ(bidiupdate({"--time-limit", "86400", "-M", kQueue, printer.address()}).status, kDone);
}

// SIGTERM (the refresh's timeout, systemd), SIGINT (Control-C) and SIGHUP
// (a closed terminal) in the middle of the printer's answers: the run ends
// by that signal, its stage is gone and the queue's files are unchanged.
TEST_F(BidiupdateLimitsTest, SignalsEndARunWithoutChangingAnything) {
  makeQueue();
  SimPrinter slow("slow");
  ASSERT_TRUE(slow.running());
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    Process running({.argv = {BIDIUPDATE_PATH, "-A", kQueue, slow.address()}});
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(waitForStage()) << signal;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(running.pid(), signal);
    Finished ended = running.wait();
    EXPECT_EQ(ended.signal, signal) << ended.status;
    expectUnchanged(std::to_string(signal));
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << signal;
  }
}

// A hang-up that whoever started the run ignores (nohup) stays ignored.
TEST_F(BidiupdateLimitsTest, IgnoredHangUpStaysIgnored) {
  makeQueue();
  SimPrinter slow("slow");
  ASSERT_TRUE(slow.running());
  Process running({.argv = {"sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"", BIDIUPDATE_PATH, "-M", kQueue,
                            slow.address()}});
  ASSERT_TRUE(waitForStage());
  ::kill(running.pid(), SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(running.pid(), SIGTERM);
  EXPECT_EQ(running.wait().signal, SIGTERM);
  expectUnchanged("HUP ignored");
}

// What a kill between a work file's link and its rename leaves, and what a
// killed run's stage folder is, when they are more than a minute old: the
// next run removes them. Files of other names, younger ones, links, files
// with a second name, other users' folders and a folder a running stage
// holds stay.
TEST_F(BidiupdateLimitsTest, NextRunRemovesStaleWorkFilesOfItsOwnKindOnly) {
  makeQueue();
  const std::string ppdWork = ppdFolder() + "TavorinexTempPPD.ps.";
  const std::string catalogWork = catalogFolder() + ".catalog-";
  const std::vector<std::string> stale = {ppdWork + "AbC123", catalogWork + "xYz789"};
  const std::vector<std::string> kept = {
      ppdWork + "Fresh1",          catalogWork + "Fresh2",  // younger than a minute
      ppdWork + "AbC12",           ppdWork + "AbC1234",     // other lengths
      ppdWork + "Ab-123",          ppdFolder() + "notes.txt",
      catalogWork + "ab.123",      catalogFolder() + "Other",
      ppdWork + "Linked",          ppdFolder() + "second-name"};
  for (const std::string& path : stale) writeFile(path, "a killed run's work file\n");
  for (const std::string& path : kept) {
    if (path.ends_with("second-name")) continue;
    writeFile(path, "kept\n");
  }
  ASSERT_EQ(::link((ppdWork + "Linked").c_str(), (ppdFolder() + "second-name").c_str()), 0);
  const std::string linkName = ppdWork + "Symlnk";
  ASSERT_EQ(::symlink((root_ + "/victim").c_str(), linkName.c_str()), 0);
  writeFile(root_ + "/victim", "victim\n");
  // Stage folders: one a killed run left, one a running stage holds, one
  // of another mode, and a file of the stage's name.
  const std::string killedStage = tmpFolder() + "bidiupdate.Kill01";
  const std::string heldStage = tmpFolder() + "bidiupdate.Held01";
  const std::string openStage = tmpFolder() + "bidiupdate.Open01";
  for (const std::string& stage : {killedStage, heldStage, openStage}) {
    std::filesystem::create_directories(stage + "/ppd");
    writeFile(stage + "/ppd/" + kQueue + ".ppd", ppd_);
  }
  ::chmod(killedStage.c_str(), 0700);
  ::chmod(heldStage.c_str(), 0700);
  ::chmod(openStage.c_str(), 0755);
  writeFile(tmpFolder() + "bidiupdate.File01", "not a folder\n");
  int held = ::open(heldStage.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  for (const std::string& path : stale) age(path);
  for (const std::string& path : kept) {
    if (!path.ends_with("Fresh1") && !path.ends_with("Fresh2")) age(path);
  }
  age(linkName);
  for (const std::string& path :
       {killedStage, heldStage, openStage, tmpFolder() + "bidiupdate.File01"}) {
    age(path);
  }

  const SimPrinter& printer = sharedPrinter("full");
  EXPECT_EQ(bidiupdate({"-M", kQueue, printer.address()}).status, kDone);
  ::close(held);
  for (const std::string& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_FALSE(std::filesystem::exists(killedStage));
  for (const std::string& path : kept) EXPECT_EQ(readFile(path), "kept\n") << path;
  EXPECT_TRUE(std::filesystem::is_symlink(linkName));
  EXPECT_EQ(readFile(root_ + "/victim"), "victim\n");
  EXPECT_TRUE(std::filesystem::exists(heldStage + "/ppd/" + kQueue + ".ppd"));
  EXPECT_TRUE(std::filesystem::exists(openStage + "/ppd/" + kQueue + ".ppd"));
  EXPECT_TRUE(std::filesystem::exists(tmpFolder() + "bidiupdate.File01"));
}

// A printer with 1,200 media: the first 1,000 reach the PPD and the
// catalog, the log says how many were left out.
TEST_F(BidiupdateLimitsTest, AtMostAThousandMediaFromAPrinter) {
  installPPD(kQueue, kModelPPD);
  const std::string scenario = makeScenario("media-1200", root_ + "/scenarios");
  ASSERT_FALSE(scenario.empty());
  SimPrinter printer(scenario);
  ASSERT_TRUE(printer.running());
  writeFile(controlFile(), "LEVEL=LIGHT\n");
  Finished run = bidiupdate({"-M", kQueue, printer.address()});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(readFile(catalogFile(kQueue)).size(), 1000 * tvx::catalog::kMediaRecordSize);
  const std::string ppd = ppdOf(kQueue);
  // The media's own page sizes (the size choices ahead of them are not media).
  int mediaSizes = 0;
  for (const std::string& line : linesOf(ppd)) mediaSizes += line.starts_with("*PageSize Media");
  EXPECT_EQ(mediaSizes, 1000);
  EXPECT_NE(ppd.find("*PageSize Media0001/Media 0001:"), std::string::npos);
  EXPECT_NE(ppd.find("*PageSize Media1000/Media 1000:"), std::string::npos);
  EXPECT_EQ(ppd.find("Media 1001"), std::string::npos);
  EXPECT_NE(readFile(logFile()).find("The printer reports 1200 media: the first 1000 are taken, 200 left out"),
            std::string::npos);
  std::string report;
  EXPECT_EQ(cupstestppd(kQueue, &report), 0) << report;
}

TEST_F(BidiupdateLimitsTest, SnmpPeerOfADeviceURI) {
  struct Case {
    const char* uri;
    int status;
    const char* out;
  };
  const Case cases[] = {
      {"socket://printer.example.com?waiteof=false", 0, "udp:printer.example.com\n"},
      {"socket://printer.example.com:9100", 0, "udp:printer.example.com\n"},
      {"ipp://alice:s3cret@192.0.2.10:631/ipp/print", 0, "udp:192.0.2.10\n"},
      {"ipps://[fe80::1%eth0]:631/ipp/print", 0, "udp6:[fe80::1%eth0]\n"},
      {"lpd://printer/queue", 0, "udp:printer\n"},
      {"usb://Tavorinex/Arc%20M750XLS?serial=42", 1, ""},
      {"dnssd://Tavorinex%20Arc._ipp._tcp.local/", 1, ""},
      {"file:///dev/null", 1, ""},
      {"socket://", 2, ""},
      {"socket://-o/", 2, ""},
      {"socket://host%0Aname/", 2, ""},
  };
  for (const Case& c : cases) {
    Finished run = bidiupdate({"--snmp-peer", c.uri});
    EXPECT_EQ(run.status, c.status) << c.uri;
    EXPECT_EQ(run.out, c.out) << c.uri;
    EXPECT_EQ(run.err, "") << c.uri;
  }
  EXPECT_EQ(bidiupdate({"--snmp-peer"}).status, kWrongCommandLine);
  EXPECT_EQ(bidiupdate({"--snmp-peer", "socket://h", "extra"}).status, kWrongCommandLine);
}

// The refresh script gives every bidiupdate run its own --time-limit, and
// kills one that overruns it 5 s later, however long the script would wait
// for another run's lock: with stand-ins for lpstat, logger and an update
// that never ends, on PATH in the test root.
TEST_F(BidiupdateLimitsTest, RefreshKillsAnUpdateAtItsTimeLimitNotAtTheLockWait) {
  const std::string bin = root_ + "/bin";
  std::filesystem::create_directories(bin);
  const auto script = [&](const std::string& name, const std::string& body) {
    writeFile(bin + "/" + name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(bin + "/" + name, static_cast<std::filesystem::perms>(0755));
  };
  script("lpstat", "echo 'device for Slow: socket://slow.example'\n");
  script("logger", "");
  script("lpadmin", "echo \"$*\" >> " + root_ + "/lpadmin.calls\n");
  script("bidiupdate", "[ \"$1\" = --snmp-peer ] && exec " + std::string(BIDIUPDATE_PATH) +
                           " \"$@\"\necho \"$*\" >> " + root_ + "/bidiupdate.calls\nexec sleep 1000\n");
  writeFile(ppdFile("Slow"), "*PPD-Adobe: \"4.3\"\n*ModelName: \"Tavorinex Arc M750XLS\"\n");

  const auto started = Clock::now();
  Finished refresh = run({.argv = {"env", "PATH=" + bin + ":" + std::getenv("PATH"),
                                   sourceFile("bidi/refresh/tavorinex-refresh"), "--bidiupdate",
                                   bin + "/bidiupdate", "--ppd-folder", ppdFolder(), "--lock-file",
                                   root_ + "/lock", "--time-limit", "2", "--lock-wait", "30"},
                          .timeout = std::chrono::seconds(60)});
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
  EXPECT_EQ(refresh.status, 1) << refresh.err;
  EXPECT_EQ(refresh.out,
            "tavorinex-refresh: Slow (udp:slow.example): did not stop at its time limit of 2 s and "
            "was killed (its PPD and media catalog are whole)\n");
  EXPECT_EQ(readFile(root_ + "/bidiupdate.calls"), "--time-limit 2 -A Slow udp:slow.example\n");
  // 2 s, the 5 s of grace, and some slack for a busy machine; the lock wait
  // would make it 35 s.
  EXPECT_GE(took.count(), 7);
  EXPECT_LT(took.count(), 15);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/lpadmin.calls"));
}

}  // namespace
}  // namespace tvx::test
