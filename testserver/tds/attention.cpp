#include "tds/attention.h"

#include "tds/tokens.h"

namespace fondrest::tds {

std::vector<std::uint8_t> attentionAcknowledgement()
{
    TokenWriter out;
    out.done(kDone, kDoneAttention, 0, 0);
    return out.take();
}

std::vector<std::uint8_t> cancelledAnswer()
{
    TokenWriter out;
    out.done(kDone, kDoneFinal, 0, 0);
    return out.take();
}

} // namespace fondrest::tds
