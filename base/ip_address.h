// Which addresses a peer may have: the machine's own and its local
// networks', or the internet's.
#ifndef PINDREL_BASE_IP_ADDRESS_H_
#define PINDREL_BASE_IP_ADDRESS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace favorites {

// True when the IP address `bytes` (4 bytes for IPv4, 16 for IPv6, in
// network order) is on the internet: not loopback (127.0.0.0/8, ::1),
// private (10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16), link-local
// (169.254.0.0/16, fe80::/10), unique-local (fc00::/7) or unspecified
// (0.0.0.0/8, ::). An IPv4-mapped IPv6 address (::ffff:a.b.c.d) is judged
// as its IPv4 address. The documentation ranges (192.0.2.0/24,
// 198.51.100.0/24, 203.0.113.0/24) count as public: tests stand public
// hosts there. False for any other size.
bool IsPublicAddress(const unsigned char* bytes, size_t size);

// The same for an address as text: "192.0.2.1", "2001:db8::1",
// "::ffff:10.0.0.1" (brackets and a zone "%eth0" allowed). False for text
// that is no IP address.
bool IsPublicAddress(std::string_view text);

// The eight 16-bit pieces of an IPv6 address written as text, without
// brackets or zone ("2001:db8::1", "::ffff:192.0.2.1"), by the URL
// standard's IPv6 parser; nullopt for text that is none.
std::optional<std::array<uint16_t, 8>> ParseIpv6(std::string_view text);

}  // namespace favorites

#endif  // PINDREL_BASE_IP_ADDRESS_H_
