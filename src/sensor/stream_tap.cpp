#include "sensor/stream_tap.h"

#include <algorithm>
#include <cstring>
#include <thread>

void StreamTap::arm() {
  if (!ring_) {
    ring_ = std::make_unique<unsigned char[]>(kCapacity);
  }
  // What an earlier recording left untaken belongs to it.
  tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
  dropped_.store(0, std::memory_order_relaxed);
  armed_.store(true, std::memory_order_seq_cst);
}

void StreamTap::disarm() {
  armed_.store(false, std::memory_order_seq_cst);
  while (offering_.load(std::memory_order_seq_cst) != 0) {
    std::this_thread::yield();
  }
}

void StreamTap::offer(std::span<const unsigned char> bytes, std::int64_t arrivalNs) {
  offering_.fetch_add(1, std::memory_order_seq_cst);
  if (armed_.load(std::memory_order_seq_cst)) {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t free = kCapacity - (head - tail_.load(std::memory_order_acquire));
    if (kHeaderSize + bytes.size() > free) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
    } else {
      const auto length = static_cast<std::uint32_t>(bytes.size());
      put(head, &arrivalNs, sizeof arrivalNs);
      put(head + sizeof arrivalNs, &length, sizeof length);
      put(head + kHeaderSize, bytes.data(), bytes.size());
      head_.store(head + kHeaderSize + bytes.size(), std::memory_order_release);
    }
  }
  offering_.fetch_sub(1, std::memory_order_seq_cst);
}

bool StreamTap::take(Block& block) {
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (head_.load(std::memory_order_acquire) == tail) {
    return false;
  }
  std::uint32_t length = 0;
  get(tail, &block.arrivalNs, sizeof block.arrivalNs);
  get(tail + sizeof block.arrivalNs, &length, sizeof length);
  block.bytes.resize(length);
  get(tail + kHeaderSize, block.bytes.data(), length);
  tail_.store(tail + kHeaderSize + length, std::memory_order_release);
  return true;
}

// The ring wraps: a piece that runs past its end continues at its start.
void StreamTap::put(std::uint64_t at, const void* bytes, std::size_t count) {
  const std::size_t start = at % kCapacity;
  const std::size_t first = std::min(count, kCapacity - start);
  std::memcpy(ring_.get() + start, bytes, first);
  std::memcpy(ring_.get(), static_cast<const unsigned char*>(bytes) + first, count - first);
}

void StreamTap::get(std::uint64_t at, void* bytes, std::size_t count) const {
  const std::size_t start = at % kCapacity;
  const std::size_t first = std::min(count, kCapacity - start);
  std::memcpy(bytes, ring_.get() + start, first);
  std::memcpy(static_cast<unsigned char*>(bytes) + first, ring_.get(), count - first);
}
