// The OSC message writer against liblo's own serialiser, byte for byte.

#include "platform/osc_message.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "output/osc_locomotion.h"

namespace {

using Limits = std::numeric_limits<float>;

// The datagram liblo would send for the same message.
std::vector<char> libloMessage(std::string_view address, float value) {
  // Has liblo build a message holding the one float and serialise it for the path. The serialised
  // bytes live in their own buffer, so the message can be freed before they are copied out.
  lo_message message = lo_message_new();
  lo_message_add_float(message, value);
  const std::string path(address);
  std::size_t size = 0;
  // With no destination buffer given, liblo allocates one and reports its length through `size`.
  // That is why the bytes are released with std::free once copied into the vector.
  void* bytes = lo_message_serialise(message, path.c_str(), nullptr, &size);
  lo_message_free(message);
  const auto* begin = static_cast<const char*>(bytes);
  std::vector<char> copy(begin, begin + size);
  std::free(bytes);
  return copy;
}

TEST(OscFloatMessage, EqualsLiblosSerialisationForEveryAddressAndFiniteValue) {
  // The addresses sent, and one whose length is a multiple of 4 (padded with four NULs).
  std::vector<std::string_view> addresses(kOscAxisAddresses.begin(), kOscAxisAddresses.end());
  addresses.push_back("/end");
  // The values cover both zeros, the smallest normal and the subnormal floats of either sign, a
  // value below the normal range, 2^24 (where floats stop holding every integer) and the largest
  // magnitudes. Together they test sign, exponent and mantissa bytes at each edge.
  const float values[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.19245f,
                          -0.04f,
                          1e-7f,
                          Limits::min(),
                          Limits::denorm_min(),
                          -Limits::denorm_min(),
                          -1e-40f,
                          16777216.0f,
                          -3e38f,
                          Limits::max(),
                          Limits::lowest()};
  // Every address is paired with every value, and SCOPED_TRACE names the pair in any failure.
  // ASSERT ends the test at the first refused message, before the empty optional would be
  // dereferenced.
  for (const std::string_view address : addresses) {
    for (const float value : values) {
      SCOPED_TRACE(testing::Message() << address << " " << value);
      const auto message = oscFloatMessage(address, value);
      ASSERT_TRUE(message.has_value());
      EXPECT_EQ(*message, libloMessage(address, value));
    }
  }
}

// NaNs of either sign, a signalling NaN and both infinities must yield no message at all, for
// every axis address.
TEST(OscFloatMessage, RefusesValuesThatAreNoFiniteNumber) {
  const float values[] = {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::signaling_NaN(),
                          Limits::infinity(), -Limits::infinity()};
  for (const std::string_view address : kOscAxisAddresses) {
    for (const float value : values) {
      SCOPED_TRACE(testing::Message() << address << " " << value);
      EXPECT_FALSE(oscFloatMessage(address, value).has_value());
    }
  }
}

}  // namespace
