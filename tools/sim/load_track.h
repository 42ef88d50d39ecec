#pragma once

#include <deque>

// How a load moves from one key to the next.
enum class Ease {
  kSmooth,  // leaves and arrives with zero slope (holds, sway, peaks and valleys)
  kRise,    // leaves steeply, arrives flat: a foot striking the platform
  kFall,    // leaves flat, arrives steeply: a foot pushing off
};

// The planned vertical load of one foot and where along the foot it presses,
// as keys on the simulated clock; between keys the load follows the key's
// ease and the roll moves linearly. After the last key both stay put.
class LoadTrack {
 public:
  struct Key {
    double seconds;  // simulated clock
    double load;     // share of body weight
    double roll;     // 0: as the foot lands (heel or forefoot), 1: as it lifts
    Ease ease;       // of the way from the previous key to this one
  };

  struct Value {
    double load;
    double roll;
  };

  explicit LoadTrack(Value start) : keys_{{0.0, start.load, start.roll, Ease::kSmooth}} {}

  // Appends a key; keys come in time order.
  void add(const Key& key) { keys_.push_back(key); }
  const Key& last() const { return keys_.back(); }

  // The value at `seconds`, which never goes back: keys it has passed are dropped.
  Value at(double seconds);

 private:
  std::deque<Key> keys_;
};
