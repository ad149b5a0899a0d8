/*
 * Tries IsPublicAddress on addresses to either side of the range boundaries, as text and as raw
 * bytes. The text cases also exercise ParseIpv6 and the dotted quad parser, since malformed input
 * must come out as not public.
 */
#include "ip_address.h"

#include <gtest/gtest.h>

namespace favorites {
namespace {

// Addresses in text at the edges of each range, with whether they are on
// the internet.
TEST(IsPublicAddress, RangesAndTheirEdges) {
  const struct {
    const char* address;
    bool is_public;
  } kCases[] = {
      {"8.8.8.8", true},
      {"0.0.0.0", false},
      {"0.1.2.3", false},
      {"1.0.0.0", true},
      {"127.0.0.1", false},
      {"127.255.255.254", false},
      {"126.255.255.255", true},
      {"128.0.0.1", true},
      {"10.0.0.1", false},
      {"11.0.0.1", true},
      {"9.255.255.255", true},
      {"172.15.255.255", true},
      {"172.16.0.0", false},
      {"172.31.255.255", false},
      {"172.32.0.0", true},
      {"192.168.1.1", false},
      {"192.169.0.1", true},
      {"169.254.10.20", false},
      {"169.253.0.1", true},
      // Documentation ranges stand for public hosts.
      {"192.0.2.1", true},
      {"198.51.100.7", true},
      {"203.0.113.200", true},
      {"::", false},
      {"::1", false},
      {"[::1]", false},
      {"::2", true},
      {"0:0:0:0:0:0:0:1", false},
      {"2001:db8::1", true},
      {"2606:4700:4700::1111", true},
      {"fe80::1", false},
      {"fe80::1%eth0", false},
      {"febf:ffff::1", false},
      {"fec0::1", true},
      {"fc00::1", false},
      {"fdff:ffff::1", false},
      {"fbff::1", true},
      // IPv4-mapped IPv6: judged as the IPv4 address.
      {"::ffff:127.0.0.1", false},
      {"::ffff:10.1.2.3", false},
      {"::FFFF:192.168.0.1", false},
      {"::ffff:192.0.2.1", true},
      {"::ffff:c000:0201", true},
      {"::ffff:7f00:1", false},
      {"0:0:0:0:0:ffff:a00:1", false},
      // Not an address at all.
      {"", false},
      {"example.com", false},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1::2::3", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"12345::1", false},
      {"1:", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsPublicAddress(c.address), c.is_public) << c.address;
  }
  // Exactly eight pieces without "::", the second time with the last two written as an IPv4
  // address.
  EXPECT_TRUE(IsPublicAddress("1:2:3:4:5:6:7:8"));
  EXPECT_TRUE(IsPublicAddress("1:2:3:4:5:6:1.2.3.4"));
}

// The mapped address has ff ff at bytes 10 and 11, followed by 10.0.0.1. The last check reuses
// bytes that are public at size 4, so the size alone makes it false.
TEST(IsPublicAddress, Bytes) {
  const unsigned char loopback[4] = {127, 0, 0, 1};
  const unsigned char documentation[4] = {203, 0, 113, 9};
  const unsigned char mapped_private[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1};
  EXPECT_FALSE(IsPublicAddress(loopback, 4));
  EXPECT_TRUE(IsPublicAddress(documentation, 4));
  EXPECT_FALSE(IsPublicAddress(mapped_private, 16));
  EXPECT_FALSE(IsPublicAddress(documentation, 3)) << "no address of 3 bytes";
}

}  // namespace
}  // namespace favorites
