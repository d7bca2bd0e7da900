#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"

#include <string>

namespace service {

// Why a step of the tunnel service failed: the kind the window is told, and
// the detail for the log.
struct Problem {
    tunnel::Outcome outcome = tunnel::Outcome::failed;
    std::string text;
};
using Done = Result<void, Problem>;

inline Failure<Problem> problem(std::string text, tunnel::Outcome outcome = tunnel::Outcome::failed)
{
    return Failure<Problem>{Problem{outcome, std::move(text)}};
}

} // namespace service
