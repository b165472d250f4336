#include "page/PageText.h"

#include "page/PageNumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orbiclock {
namespace {

TEST(AppendParts, AppendsEveryKindOfPartInOrder)
{
    std::string out = "#";
    const std::string clock = "Clock12";
    appendParts(out, "var ", std::string_view(clock), "GMTOffset = ", IntegerDigits(-3), ";\r\n", clock,
                std::string_view(), "");
    EXPECT_EQ(out, "#var Clock12GMTOffset = -3;\r\nClock12");
}

// A repeated text is copied from the buffer after it grew: the copy must read the grown buffer.
TEST(AppendParts, CopiesEarlierTextAcrossAGrowingBuffer)
{
    std::string out = "0123456789";
    out.shrink_to_fit();
    const std::string filler(300, 'x');
    appendParts(out, "|", EarlierText{2, 3}, filler, EarlierText{0, 10}, "|", EarlierText{11, 3});
    EXPECT_EQ(out, "0123456789|234" + filler + "0123456789|234");
}

} // namespace
} // namespace orbiclock
