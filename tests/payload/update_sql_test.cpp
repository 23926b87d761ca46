// The update's T-SQL shipped with the package, as the build writes it through
// the engine: the batches the payload's layout designs, in the order of the
// run, each followed by a line "GO", so that a command-line client that
// splits its input at GO lines sends the same 37 batches.
#include "designed_batches.h"
#include "payload_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

namespace fondrest::testing {
namespace {

std::string shippedText()
{
    std::ifstream in(FONDREST_UPDATE_SQL, std::ios::binary);
    EXPECT_TRUE(in.good()) << FONDREST_UPDATE_SQL;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedUpdateSql, IsEveryBatchAsSentInOrderEachClosedByGo)
{
    const std::vector<std::string> batches = designedBatches();
    ASSERT_EQ(batches.size(), 37u);
    std::string expected;
    for (const std::string& batch : batches)
        expected += batch + "\r\nGO\r\n";
    EXPECT_EQ(shippedText(), expected);

    // No line of a batch is itself a batch separator for such a client,
    // whatever its case or blanks.
    for (std::size_t k = 0; k < batches.size(); ++k) {
        for (std::string line : splitCrLf(batches[k])) {
            line = trimmed(line);
            std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
            EXPECT_NE(line, "GO") << "batch " << k + 1;
        }
    }
}

} // namespace
} // namespace fondrest::testing
