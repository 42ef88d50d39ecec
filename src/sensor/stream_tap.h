#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Hands the blocks the serial reader reads to a recording writer on another thread, without a
// lock and without ever waiting: the reader copies a block into a ring of bytes, the writer takes
// blocks out at its own pace. A block that finds no room is dropped and counted, so a stalled
// writer never slows the reader. One reader thread offers, one writer thread takes; the main
// thread arms and disarms.
class StreamTap {
 public:
  // One block as the reader read it.
  struct Block {
    std::int64_t arrivalNs = 0;  // steady clock at the end of the read, nanoseconds
    std::vector<unsigned char> bytes;
  };

  // Room for a minute of a fast device's frames.
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;

  // Main thread: starts taking blocks. The ring is made on the first arming and kept.
  void arm();
  // Main or writer thread: stops taking blocks; returns once no offer is in flight, which is at
  // most one copy of a block away.
  void disarm();
  bool armed() const { return armed_.load(std::memory_order_acquire); }

  // Reader thread: copies the block in while armed.
  void offer(std::span<const unsigned char> bytes, std::int64_t arrivalNs);
  // Writer thread: takes the next whole block; false when none waits.
  bool take(Block& block);
  // Blocks dropped for want of room since the last arming.
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  // Each block in the ring: its arrival time, its length, then its bytes.
  static constexpr std::size_t kHeaderSize = sizeof(std::int64_t) + sizeof(std::uint32_t);

  void put(std::uint64_t at, const void* bytes, std::size_t count);
  void get(std::uint64_t at, void* bytes, std::size_t count) const;

  std::unique_ptr<unsigned char[]> ring_;
  std::atomic<bool> armed_{false};
  // Offers that saw the tap armed and have not finished copying.
  std::atomic<int> offering_{0};
  // Bytes ever written and ever taken; the difference is what the ring holds.
  std::atomic<std::uint64_t> head_{0};
  std::atomic<std::uint64_t> tail_{0};
  std::atomic<std::uint64_t> dropped_{0};
};
