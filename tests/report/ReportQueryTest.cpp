/*
 * Checks the building blocks of a report query: the signature over game, server, action, account
 * and salt; the bar-separated extension text; and the full query with its field order and padding
 * widths.
 */
#include "ReportQuery.h"
#include "Signature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace pollwick;

TEST(Signature, GameServerActionAccountAndSalt) {
    // The input is the game padded to three digits, the server_id unpadded, the act padded to six
    // digits, the account, then a 13-character salt: 3+1+6+0+13 = 23 bytes.
    EXPECT_EQ(SignatureInput(17, 0, 51103, ""), "0170051103PZXB47@Qd&918");
    EXPECT_EQ(Signature(17, 0, 51103, ""), "553207915D6AD8AE2A2A0B7D4E405620");
}

TEST(Signature, RefusesAnAccountBeyondTheInputBuffer) {
    // The input without account is 23 bytes here.
    EXPECT_TRUE(Signature(17, 0, 51103, std::string(kMaxSignatureInput - 23, 'a')));
    // One byte past the input limit, so Signature gives no value.
    EXPECT_FALSE(Signature(17, 0, 51103, std::string(kMaxSignatureInput - 22, 'a')));
}

TEST(ExtensionText, TextCountAndKibibytes) {
    struct Case {
        std::string text;
        int32_t count;
        uint64_t bytes;
        std::string expected;
    };
    // A count of zero adds nothing after the text, even when bytes are given. Any non-zero count,
    // even -1, adds the count and then bytes / 1024 rounded down: 5000 gives 4 and 1023 gives 0.
    const Case cases[] = {
        {"", 0, 0, ""},
        {"", 0, 4096, ""},
        {"x", 0, 4096, "|x|"},
        {"x", 2, 5000, "|x|2|4|"},
        {"", 2, 5000, "||2|4|"},
        {"x", -1, 1023, "|x|-1|0|"},
        {"x", 1, std::numeric_limits<uint64_t>::max(), "|x|1|18014398509481983|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionText(c.text, c.count, c.bytes), c.expected)
            << c.text << " " << c.count << " " << c.bytes;
    }
}

TEST(BuildQuery, FieldsInServiceOrderWithTheirWidths) {
    ReportRecord record;
    record.serverId = 7;
    record.actId = 51103;
    record.actResult = -2;
    record.actTime = 30;
    record.acount = "kim";
    record.roleName = "mage";
    record.cIp = "10.0.0.2";
    record.serverIp = "10.0.0.1";
    record.webIp = "10.0.0.3";
    record.httpStat = "ok";
    record.startTime = "1700000000";
    record.extendData = "PeerID:AB,Speed:{}";
    QueryContext context;
    context.gameID = 17;
    context.gameType = 1;
    context.macText = "02:42:ac:11:00:02";
    // end_time comes straight from nowMs, while start_time passes through as the record's own
    // text.
    context.nowMs = 1700000123456;

    // Only game_id, c_type and act_id are zero-padded. The v_key is signed over server_id 7 and
    // the account "kim".
    EXPECT_EQ(BuildQuery(record, context),
              "game_id=017&c_type=001&act_id=051103&server_id=7&acount=kim&v_key=" +
                  *Signature(17, 7, 51103, "kim") +
                  "&mac_addr=02:42:ac:11:00:02&start_time=1700000000&end_time=1700000123456"
                  "&server_ip=10.0.0.1&role_name=mage&act_result=-2&act_time=30&c_ip=10.0.0.2"
                  "&web_ip=10.0.0.3&http_stat=ok&extend_data=|PeerID:AB,Speed:{}|");
}

TEST(BuildQuery, AnEmptyReportEndsWithAnEmptyExtension) {
    const auto query = BuildQuery(ReportRecord{}, QueryContext{});
    ASSERT_TRUE(query);
    // Zero values still get their padded widths.
    EXPECT_EQ(query->substr(0, 44), "game_id=000&c_type=000&act_id=000000&server_");
    // An empty report leaves the extend_data key with no value at all, not even the bars.
    EXPECT_EQ(query->substr(query->size() - 13), "&extend_data=");
}

TEST(BuildQuery, RefusesAnAccountTheSignatureCannotTake) {
    ReportRecord record;
    record.acount = std::string(300, 'a');
    // BuildQuery gives no value when the signature refuses the account.
    EXPECT_FALSE(BuildQuery(record, QueryContext{}));
}
