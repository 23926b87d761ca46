// ATTENTION: the client's cancel of the request being answered. It has no
// body; the server acknowledges it with a DONE that carries the attention
// bit, after which the client reads nothing more of the cancelled answer.
#pragma once

#include <cstdint>
#include <vector>

namespace fondrest::tds {

std::vector<std::uint8_t> attentionAcknowledgement();
// The end of the answer to a request that an attention cut short.
std::vector<std::uint8_t> cancelledAnswer();

} // namespace fondrest::tds
