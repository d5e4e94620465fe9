// Port-forward registration: inside a container, the live server tells a
// port-forwarding agent on the container host which port to expose when it
// starts, and withdraws it when it stops. Best effort: every failure is
// silent, and connect and write are each bounded by 800 ms.
//
// The agent is reached at the container host's alias on TCP port 47084. The
// alias is "host.docker.internal" unless the environment variable
// VELK_PORT_FORWARD_HOST names another host (an empty value disables the
// registration, as no address resolves from it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

inline constexpr std::string_view kDefaultPortForwardHost =
    "host.docker.internal";
inline constexpr uint16_t kPortForwardPort = 47084;

// The alias in use (the environment variable, else the default).
std::string port_forward_host();

// The two message bodies.
std::string register_body(uint16_t port);
std::string unregister_body(uint16_t port);

// The whole HTTP request that carries `body` to the agent at `host`.
std::string port_forward_request(std::string_view host, std::string_view body);

// Sends one message; never fails, never prints.
void announce_port(const std::string& body);

}  // namespace velk
