// The program's texts: the language table's reader, the figures of the window, and the
// download summary as the report service receives it.

#include "app/common/LanguageTable.h"
#include "app/module/CDataCollect.h"
#include "app/module/StatusFormat.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

using quarrow::LanguageTable;

TEST(LanguageTable, ReadsKeysCommentsContinuationsAndRepeats) {
    LanguageTable table;
    // The text starts with a UTF-8 byte order mark, which must be skipped so the first line still
    // reads as a comment. Keys split at the first '=', and a trailing '#' part is dropped. A line
    // without a key continues the previous value on a new line, and a comment line is skipped
    // without ending it. A later key replaces an earlier one.
    table.Parse("\xEF\xBB\xBF#comment = with an equals sign\n"
                "ID_A\t= first # trailing comment\n"
                "ID_B = line one\n"
                "line two\n"
                "# a comment line adds nothing and does not end the value\n"
                "line three\n"
                "\n"
                "orphan line without key\n"
                "ID_A = replaced\n"
                "ID_EMPTY =\n");
    ASSERT_NE(table.Find("ID_A"), nullptr);
    EXPECT_EQ(*table.Find("ID_A"), "replaced");
    ASSERT_NE(table.Find("ID_B"), nullptr);
    EXPECT_EQ(*table.Find("ID_B"), "line one\nline two\nline three");
    // After the blank line, a keyless line joins no value and does not become a key.
    EXPECT_EQ(table.Find("orphan line without key"), nullptr);
    EXPECT_EQ(table.Translate("ID_MISSING", "fallback"), "fallback");

    // 9 bytes hold "replaced" (8 characters) plus its terminator; ID_B's longer text is refused
    // rather than cut.
    char buffer[9] = {};
    EXPECT_FALSE(table.CopyText("ID_B", buffer, sizeof(buffer))) << "must not cut the text";
    EXPECT_TRUE(table.CopyText("ID_A", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "replaced");
    EXPECT_FALSE(table.CopyText("ID_A", buffer, 8)) << "8 bytes leave no room for the terminator";
}

TEST(LanguageTable, ValueTooLongForTheLookupBufferGivesTheBuiltInText) {
    LanguageTable table;
    // 1023 characters plus a terminator fill 1024 bytes and are returned; 1024 characters do not
    // fit, so Translate gives the fallback.
    table.Parse("ID_LONG = " + std::string(1024, 'x') + "\nID_FITS = " + std::string(1023, 'y'));
    EXPECT_EQ(table.Translate("ID_LONG", "built-in"), "built-in");
    EXPECT_EQ(table.Translate("ID_FITS", "built-in"), std::string(1023, 'y'));
}

TEST(StatusFormat, SizesSpeedsAndPercentages) {
    const struct {
        uint64_t bytes;
        const char* text;
    } kSizes[] = {{0, "0 bytes"},         {1023, "1023 bytes"},     {1024, "1.00 KB"},
                  {1269, "1.23 KB"},      {12 * 1024 + 1000, "12.9 KB"}, {999 * 1024, "999 KB"},
                  {1048576, "1.00 MB"},   {3000077, "2.86 MB"},     {5ull << 40, "5.00 TB"}};
    for (const auto& size : kSizes) {
        EXPECT_EQ(quarrow::FormatByteSize(size.bytes), size.text) << size.bytes;
    }
    // 1000000 B/s is 976.56 KB/s, cut to 976. One byte more switches to megabytes: 1000001/1048576
    // = 0.9537, shown as 0.95.
    EXPECT_EQ(quarrow::FormatSpeed(1000000), "976KB/s");
    EXPECT_EQ(quarrow::FormatSpeed(1000001), "0.95M/s");
    // A zero total gives 0 instead of dividing by zero. 99995 of 100000 is 99.995, cut to 99.99
    // unless exact is asked, and a count above the total is held at 100.
    EXPECT_EQ(quarrow::ProgressPercent(5, 0, false), 0);
    EXPECT_EQ(quarrow::ProgressPercent(99995, 100000, false), 99.99);
    EXPECT_EQ(quarrow::ProgressPercent(99995, 100000, true), 99.995);
    EXPECT_EQ(quarrow::ProgressPercent(200, 100, false), 100);
    EXPECT_EQ(quarrow::FormatProgress("下载进度", 99.99), "下载进度:99.99%");
}

TEST(DownloadSummary, CarriesEveryFigureAndTheSamplesInBraces) {
    // A process-wide instance, so samples added here stay for later tests; the first summary
    // expects no earlier samples.
    quarrow::CDataCollect& collector = quarrow::CDataCollect::Instance();
    quarrow::CDataCollect::Summary summary;
    summary.peerId = "ABCDEF";
    summary.finished = 1;
    summary.version = "1.0";
    summary.natType = 10;
    summary.fileSize = 3000077;
    summary.downSize = 3000077;
    summary.peerDownSize = 0;
    summary.peerUpSize = 512;
    EXPECT_EQ(collector.SummaryText(summary),
              "PeerID:ABCDEF,Finish:1,Ver:1.0,NatType:10,FileSize:3000077,DownSize:3000077,"
              "PDsize:0,PUsize:512,Speed:{}");
    // Eleven samples are added but only the first ten appear, each followed by a comma.
    for (int i = 0; i < 11; ++i) {
        collector.AddSpeedSample(std::to_string(i) + " KB");
    }
    const std::string text = collector.SummaryText(summary);
    EXPECT_NE(text.find("Speed:{0 KB,1 KB,2 KB,3 KB,4 KB,5 KB,6 KB,7 KB,8 KB,9 KB,}"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace apptest
