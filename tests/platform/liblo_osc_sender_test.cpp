// The OSC sender's socket as the system sees it.

#include "platform/liblo/liblo_osc_sender.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The local addresses ("0100007F:9C40") of this process's UDP sockets over IPv4.
std::set<std::string> localUdpAddresses() {
  // Each open descriptor of this process that is a socket links to "socket:[inode]". The substring
  // drops the eight-character prefix and the closing bracket, leaving only the inode number.
  std::set<std::string> ours;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.starts_with("socket:[")) {
      ours.insert(target.substr(8, target.size() - 9));
    }
  }
  std::set<std::string> addresses;
  std::ifstream table("/proc/self/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  // Each row is split on blanks, and its tenth field is the socket's inode. Only rows whose inode
  // belongs to this process are kept, and the port after the colon is cut away, so just the hex
  // IPv4 address remains.
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (ours.contains(inode)) {
      addresses.insert(local.substr(0, local.find(':')));
    }
  }
  return addresses;
}

TEST(OscSenderLiblo, TheSocketOfALocalDestinationListensOnTheLoopbackAlone) {
  const std::set<std::string> before = localUdpAddresses();
  OscSenderLiblo sender;
  ASSERT_TRUE(sender.open("127.0.0.1", 9));
  sender.sendFloat("/input/Vertical", 0.5f);
  std::set<std::string> after = localUdpAddresses();
  for (const std::string& address : before) {
    after.erase(address);
  }
  EXPECT_EQ(after, std::set<std::string>{"0100007F"});
}

}  // namespace
