// The printer's SNMP peer from a CUPS device URI (bidi/BiDiDeviceURI.h):
// every kind of device URI an administrator gives a queue, and the URIs
// that name no usable printer address.
#include <gtest/gtest.h>

#include <string>

#include "bidi/BiDiDeviceURI.h"

namespace tvx::bidi {
namespace {

using Kind = DevicePeer::Kind;

void expectPeer(const std::string& uri, const std::string& peer) {
  DevicePeer found = snmpPeerOf(uri);
  EXPECT_EQ(found.kind, Kind::kNetwork) << uri;
  EXPECT_EQ(found.peer, peer) << uri;
}

void expectKind(const std::string& uri, Kind kind) {
  DevicePeer found = snmpPeerOf(uri);
  EXPECT_EQ(found.kind, kind) << uri;
  EXPECT_EQ(found.peer, "") << uri;
}

TEST(DeviceURI, OptionsPortsCredentialsAndPathsNeverReachThePeer) {
  expectPeer("socket://printer?waiteof=false", "udp:printer");
  expectPeer("socket://printer:9100", "udp:printer");
  expectPeer("socket://printer:9100/?contimeout=30&waiteof=false", "udp:printer");
  expectPeer("ipp://u:p@printer:631/ipp/print", "udp:printer");
  expectPeer("ipp://alice:s3cret@printer.example.com/ipp/print", "udp:printer.example.com");
  expectPeer("ipps://printer.example.com:443/printers/arc%20750", "udp:printer.example.com");
  expectPeer("http://192.0.2.10:631/printers/arc", "udp:192.0.2.10");
  expectPeer("https://printer_1.example/", "udp:printer_1.example");
  expectPeer("lpd://printer/queue", "udp:printer");
  expectPeer("lpd://printer/queue?reserve=none&format=l", "udp:printer");
  expectPeer("SOCKET://Printer", "udp:Printer");
}

TEST(DeviceURI, IPv6AddressesKeepTheirZone) {
  expectPeer("ipps://[fe80::1%eth0]:631/ipp/print", "udp6:[fe80::1%eth0]");
  expectPeer("ipps://[fe80::1%25eth0]:631/ipp/print", "udp6:[fe80::1%eth0]");
  expectPeer("ipp://[v1.fe80::1+eth0]/ipp/print", "udp6:[fe80::1%eth0]");
  expectPeer("socket://[2001:db8::10]:9100", "udp6:[2001:db8::10]");
  expectPeer("socket://[::1]", "udp6:[::1]");
}

TEST(DeviceURI, DevicesThatAreNoNetworkPrinterAreTold) {
  expectKind("usb://Tavorinex/Arc%20M750XLS?serial=42", Kind::kNotNetwork);
  expectKind("dnssd://Tavorinex%20Arc._ipp._tcp.local/?uuid=1", Kind::kNotNetwork);
  expectKind("file:///dev/null", Kind::kNotNetwork);
  expectKind("parallel:/dev/lp0", Kind::kNotNetwork);
  expectKind("beh:/1/3/5/socket://printer:9100", Kind::kNotNetwork);
}

TEST(DeviceURI, NetworkURIsWithoutAUsableAddressAreTold) {
  for (const char* uri :
       {"socket://", "socket:///queue", "ipp://:631/ipp/print", "socket://-o/", "socket://h%20x/",
        "socket://h%0Ax/", "socket://a b", "socket://h;rm/", "socket://h:99999/", "socket://[fe80::1%]/",
        "socket://[fe80::g]/", "ipp://[::1%et h0]/", "printer.example.com", "", "://printer"}) {
    expectKind(uri, Kind::kNoAddress);
  }
}

}  // namespace
}  // namespace tvx::bidi
