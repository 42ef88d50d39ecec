// The recording's hand-off from the reader, its writer thread and its file format.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "recording/recording_format.h"
#include "recording/stream_recorder.h"
#include "sensor/stream_tap.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;

std::span<const unsigned char> bytesOf(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(RecordingFormat, BlocksComeBackAsWritten) {
  std::string file(kRecordingFirstLine);
  appendRecordedBlock(file, 0, bytesOf("!1,2,3,4,5,6,7,8,0\r\n"));
  appendRecordedBlock(file, 40012, bytesOf(std::string("\n\0!", 3)));
  appendRecordedBlock(file, 80000, bytesOf(""));
  EXPECT_TRUE(file.starts_with("veltrad-recording 1\n0 20\n!1,2,3,4,5,6,7,8,0\r\n\n40012 3\n"));
  std::string error;
  const auto recording = parseRecording(file, error);
  ASSERT_TRUE(recording.has_value()) << error;
  EXPECT_EQ(recording->cut, "");
  const auto& blocks = recording->blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1].microseconds, 40012);
  EXPECT_EQ(blocks[1].bytes, std::string("\n\0!", 3));
  EXPECT_EQ(blocks[2].bytes, "");
}

TEST(RecordingFormat, RefusesOtherVersions) {
  for (const std::string text : {"veltrad-recording 2\n", "", "veltrad-recording 1", "0 1\na\n"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(parseRecording(text, error).has_value());
    EXPECT_NE(error.find("not a recording of version 1"), std::string::npos) << error;
  }
}

// A recorder stopped by a full disk or a crash leaves its last block cut: the blocks before it
// are kept, and the cut is named by block and byte.
TEST(RecordingFormat, KeepsTheWholeBlocksBeforeACutOrDamagedOne) {
  struct Case {
    std::string text;
    std::size_t wholeBlocks;
    std::string cut;
  };
  const std::string two = "veltrad-recording 1\n0 1\na\n7 2\nbc\n";  // 33 bytes
  const Case cases[] = {
      {two + "9 5\nabc", 2, "block 3 (from byte 33 of 40) is damaged or cut off"},
      {two + "9 5\nabcde", 2, "block 3 (from byte 33 of 42)"},
      {two + "9 1\nab\n", 2, "block 3 (from byte 33 of 40)"},
      {two + "9", 2, "block 3 (from byte 33 of 34)"},
      {two + "-4 1\na\n", 2, "block 3 (from byte 33"},
      {two + "x\n" + two, 2, "block 3 (from byte 33"},
      // The largest count a file can state must not wrap around when a line end is added.
      {"veltrad-recording 1\n0 18446744073709551615\nab\n", 0, "block 1 (from byte 20 of 46)"},
      {"veltrad-recording 1\n0 18446744073709551616\nab\n", 0, "block 1 (from byte 20 of 46)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    std::string error;
    const auto recording = parseRecording(test.text, error);
    ASSERT_TRUE(recording.has_value()) << error;
    EXPECT_EQ(recording->blocks.size(), test.wholeBlocks);
    EXPECT_TRUE(recording->cut.starts_with(test.cut)) << recording->cut;
  }
}

// An editor or a file transfer that turned the line ends into CR LF added a CR before every
// line feed, the device's own bytes included: either only before a lone line feed, or before
// every one. Both read back as recorded, whatever the blocks hold around their line feeds.
TEST(RecordingFormat, ReadsAFileWhoseLineEndsWereConvertedToCrLf) {
  const std::vector<RecordedBlock> recorded = {
      {0, "!1,2,3,4,5,6,7,8,0\r\n!1,2,3,4,5,6,7,8,1\r"},
      {40000, "\n!1,2,3,4,5,6,7,8,2\r\n"},  // the CR LF split between two reads
      {80000, ""},
      {120000, "\n\n7 3\n"},  // noise that looks like lines of the file
      {160000, "!1,2,3,4,5,6,7,8,3\r\n"},
  };
  std::string file(kRecordingFirstLine);
  for (const RecordedBlock& block : recorded) {
    appendRecordedBlock(file, block.microseconds, bytesOf(block.bytes));
  }
  const auto converted = [&file](bool alsoAfterCr) {
    std::string text;
    for (std::size_t index = 0; index < file.size(); ++index) {
      if (file[index] == '\n' && (alsoAfterCr || index == 0 || file[index - 1] != '\r')) {
        text += '\r';
      }
      text += file[index];
    }
    return text;
  };
  for (const bool alsoAfterCr : {false, true}) {
    SCOPED_TRACE(alsoAfterCr ? "a CR before every line feed" : "a CR before lone line feeds");
    std::string error;
    const auto recording = parseRecording(converted(alsoAfterCr), error);
    ASSERT_TRUE(recording.has_value()) << error;
    EXPECT_EQ(recording->cut, "");
    ASSERT_EQ(recording->blocks.size(), recorded.size());
    for (std::size_t index = 0; index < recorded.size(); ++index) {
      EXPECT_EQ(recording->blocks[index].microseconds, recorded[index].microseconds);
      EXPECT_EQ(recording->blocks[index].bytes, recorded[index].bytes) << "block " << index + 1;
    }
  }
  std::string error;
  const auto cut = parseRecording(converted(false).substr(0, 90), error);
  ASSERT_TRUE(cut.has_value()) << error;
  EXPECT_EQ(cut->blocks.size(), 1u);
  EXPECT_TRUE(cut->cut.starts_with("block 2")) << cut->cut;
}

TEST(StreamTap, HandsOnBlocksInOrderOnlyWhileArmed) {
  StreamTap tap;
  tap.offer(bytesOf("before"), 1);
  tap.arm();
  tap.offer(bytesOf("one"), 2);
  tap.offer(bytesOf("two"), 3);
  tap.disarm();
  tap.offer(bytesOf("after"), 4);
  StreamTap::Block block;
  ASSERT_TRUE(tap.take(block));
  EXPECT_EQ(std::string(block.bytes.begin(), block.bytes.end()), "one");
  EXPECT_EQ(block.arrivalNs, 2);
  ASSERT_TRUE(tap.take(block));
  EXPECT_EQ(std::string(block.bytes.begin(), block.bytes.end()), "two");
  EXPECT_FALSE(tap.take(block));
}

// A writer that does not keep up costs the reader nothing: what finds no room is dropped and
// counted, and the ring wraps around its end intact.
TEST(StreamTap, DropsWhatFindsNoRoomAndWraps) {
  StreamTap tap;
  tap.arm();
  // Blocks of 1000 bytes numbered in their first bytes.
  const auto blockNumbered = [](int n) {
    std::string block = std::to_string(n);
    block.resize(1000, 'x');
    return block;
  };
  const int fit = static_cast<int>(StreamTap::kCapacity / (1000 + 12));
  int offered = 0;
  for (; offered < fit; ++offered) {
    tap.offer(bytesOf(blockNumbered(offered)), offered);
  }
  tap.offer(bytesOf(blockNumbered(-1)), 0);
  EXPECT_EQ(tap.dropped(), 1u);
  // Taking and offering half the ring at a time, three times round it.
  StreamTap::Block taken;
  int expected = 0;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < fit / 2; ++i, ++expected) {
      ASSERT_TRUE(tap.take(taken));
      ASSERT_EQ(std::string(taken.bytes.begin(), taken.bytes.end()), blockNumbered(expected));
      ASSERT_EQ(taken.arrivalNs, expected);
    }
    for (int i = 0; i < fit / 2; ++i, ++offered) {
      tap.offer(bytesOf(blockNumbered(offered)), offered);
    }
  }
  EXPECT_EQ(tap.dropped(), 1u);
}

// The reader thread offers while the main thread starts and stops recordings.
TEST(StreamTap, AReaderOffersWhileRecordingsStartAndStop) {
  StreamTap tap;
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    for (std::int64_t i = 0; !stop; ++i) {
      tap.offer(bytesOf("!1,2,3,4,5,6,7,8,9\r\n"), i);
    }
  });
  StreamTap::Block block;
  for (int round = 0; round < 50; ++round) {
    tap.arm();
    for (int i = 0; i < 20; ++i) {
      while (tap.take(block)) {
        ASSERT_EQ(block.bytes.size(), 20u);
      }
    }
    tap.disarm();
    while (tap.take(block)) {
      ASSERT_EQ(block.bytes.size(), 20u);
    }
  }
  stop = true;
  reader.join();
}

class StreamRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veltrad-recording-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  bool finished(const StreamRecorder& recorder) {
    return waitUntil([&] {
      return recorder.state() != StreamRecorder::State::kFinishing &&
             recorder.state() != StreamRecorder::State::kRecording;
    });
  }

  fs::path folder;
  StreamTap tap;
};

TEST_F(StreamRecorderTest, WritesTheBlocksWithTheirTimesIntoANewFolder) {
  StreamRecorder recorder(tap);
  ASSERT_TRUE(recorder.start(folder / "recordings", "2026-12-14_06-05-33.rec"));
  EXPECT_EQ(recorder.state(), StreamRecorder::State::kRecording);
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const std::int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  tap.offer(bytesOf("!1,2,3,4,5,6,7,8,0\r\n"), nowNs + 5'000'000);
  tap.offer(bytesOf("!1,2,3,4,5,6,7,8,1\r\n"), nowNs + 45'000'000);
  recorder.stop();
  ASSERT_TRUE(finished(recorder));
  EXPECT_EQ(recorder.state(), StreamRecorder::State::kIdle);
  EXPECT_EQ(recorder.bytesWritten(), 40u);
  const fs::path file = folder / "recordings" / "2026-12-14_06-05-33.rec";
  EXPECT_EQ(recorder.fileName(), file.generic_string());
  std::string error;
  const auto recording = parseRecording(fileText(file), error);
  ASSERT_TRUE(recording.has_value()) << error;
  const auto& blocks = recording->blocks;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].bytes, "!1,2,3,4,5,6,7,8,1\r\n");
  EXPECT_EQ(blocks[1].microseconds - blocks[0].microseconds, 40'000);

  // A second recording in the same second gets a name of its own.
  ASSERT_TRUE(recorder.start(folder / "recordings", "2026-12-14_06-05-33.rec"));
  recorder.stop();
  ASSERT_TRUE(finished(recorder));
  EXPECT_EQ(recorder.fileName(),
            (folder / "recordings" / "2026-12-14_06-05-33-2.rec").generic_string());
  EXPECT_EQ(fileText(folder / "recordings" / "2026-12-14_06-05-33-2.rec"), kRecordingFirstLine);
}

// A folder that cannot be made, or a disk that takes no more (a file size limit stands in for
// the full disk): the recording stops with one line, and the tap takes nothing more from the
// reader.
TEST_F(StreamRecorderTest, AnUnwritableFolderOrAFullDiskStopsItWithOneLine) {
  std::ofstream(folder / "blocked") << "a file where the folder should be";
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  for (const bool fullDisk : {false, true}) {
    SCOPED_TRACE(fullDisk);
    StreamRecorder recorder(tap);
    ::testing::internal::CaptureStderr();
    if (fullDisk) {
      rlimit small = limit;
      small.rlim_cur = 100;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ASSERT_TRUE(recorder.start(fullDisk ? folder : folder / "blocked", "x.rec"));
    for (int i = 0; i < 10; ++i) {
      tap.offer(bytesOf("!1,2,3,4,5,6,7,8,0\r\n"), 0);
    }
    const bool ended = finished(recorder);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder.state(), StreamRecorder::State::kFailed);
    EXPECT_NE(recorder.failure().find(fullDisk ? "cannot write" : "cannot create"),
              std::string::npos)
        << recorder.failure();
    EXPECT_EQ(errors, "recording: stopped, " + recorder.failure() + "\n");
    EXPECT_FALSE(tap.armed());
    recorder.stop();
  }
  std::signal(SIGXFSZ, oldSignal);
}

}  // namespace
