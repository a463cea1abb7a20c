// "show partition image": the report of both firmware partitions.
#include "board.h"
#include "fixture.h"

namespace {

const std::string kHead =
    "\n"
    "  Partition    |  Status  |  Firmware version  |  Image Size(Byte)  |  Created Time  \n"
    "---------------+----------+--------------------+--------------------+----------------\n";
const std::string kDashes0 = "      0             --             --                   --                  --       \n";
const std::string kDashes1 = "      1             --             --                   --                  --       \n";

class ImageShow : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        fresh();
    }
    // A factory host with two known images.
    static void fresh()
    {
        simhost::reset();
        simhost::set_partition(0, {1, 1766361600 + 3723, 8388608, "1.2.3.4"}); // 2025-12-22 01:02:03
        simhost::set_partition(1, {1, 1761955200, 7340032, "1.1.0"});          // 2025-11-01 00:00:00
    }
    std::string show()
    {
        Line line{{"show", "partition", "image"}, {}};
        EXPECT_EQ(line.run(cmd_custom_image_show), 0u);
        return simhost::more_text();
    }
    static std::string row0(const char *status)
    {
        return std::string("      0           ") + status + "        v1.2.3.4             8388608          2025-12-22 01:02:03\n";
    }
    static std::string row1(const char *status)
    {
        return std::string("      1           ") + status + "        v1.1.0               7340032          2025-11-01 00:00:00\n";
    }
};

TEST_F(ImageShow, MarksTheSelectedPartitionActive)
{
    EXPECT_EQ(show(), kHead + row0("Active") + row1("Backup") + "\n");
    fresh();
    simhost::set_selected_partition(1);
    EXPECT_EQ(show(), kHead + row0("Backup") + row1("Active") + "\n");
}

TEST_F(ImageShow, SelectionOutsideTheTwoPartitionsOrFailedShowsAccordingly)
{
    simhost::set_selected_partition(2);
    EXPECT_EQ(show(), kHead + row0("Backup") + row1("Backup") + "\n");
    // A failing selection service writes nothing: partition 0 is taken as active.
    simhost::clear_more();
    simhost::fail_selection(8);
    EXPECT_EQ(show(), kHead + row0("Active") + row1("Backup") + "\n");
}

TEST_F(ImageShow, UnreadableHeadersShowDashes)
{
    simhost::fail_partition(1, simhost::E_IMAGE_HEADER);
    EXPECT_EQ(show(), kHead + row0("Active") + kDashes1 + "\n");
    simhost::clear_more();
    simhost::fail_partition(0, simhost::E_IMAGE_HEADER);
    EXPECT_EQ(show(), kHead + kDashes0 + kDashes1 + "\n");
}

TEST_F(ImageShow, OtherHeaderFailuresShowNoneOfTheFailedCallsOutputs)
{
    // The host scribbles over the size and version of a failed call; none of it may show.
    simhost::fail_partition(0, simhost::E_INVALID);
    std::string text = show();
    EXPECT_EQ(text, kHead + kDashes0 + row1("Backup") + "\n");
    EXPECT_EQ(text.find("XXX"), std::string::npos);
    EXPECT_EQ(text.find("3735928559"), std::string::npos);
}

TEST_F(ImageShow, ColumnsWidenAndTimesAreSignedUtc)
{
    simhost::set_partition(0, {1, 0, 123456789, "10.20.30.40-rc17"});
    simhost::set_partition(1, {1, -1, 0, "9"});
    EXPECT_EQ(show(), kHead +
                          "      0           Active        v10.20.30.40-rc17      123456789          1970-01-01 00:00:00\n"
                          "      1           Backup        v9                         0          1969-12-31 23:59:59\n"
                          "\n");
}

TEST_F(ImageShow, LongestVersionAreaIsShownWhole)
{
    std::string version(27, '7'); // the area's 32 bytes hold a 4-byte tag, 27 characters and the end
    simhost::set_partition(0, {1, 0, 1, version});
    EXPECT_NE(show().find("v" + version + "      "), std::string::npos);
}

TEST_F(ImageShow, StopsWhereTheUserStopped)
{
    // At the header line: no rows and no closing line.
    simhost::more_stop_at(2);
    EXPECT_EQ(show(), "\n");
    EXPECT_EQ(simhost::more_calls(), 2u);

    // Inside a row: the row's first piece is shown, nothing after it.
    fresh();
    simhost::more_stop_at(5);
    EXPECT_EQ(show(), kHead + "      0         ");
    EXPECT_EQ(simhost::more_calls(), 5u);
}

} // namespace
