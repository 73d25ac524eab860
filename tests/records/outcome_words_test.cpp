// SPDX-License-Identifier: GPL-3.0-or-later
// The one vocabulary of site outcomes: every reason and state has words, a
// reason's detail reads back as the same reason, and the words a person reads
// (GBK: this file is compiled for GBK, as the table is).
#include "records/site_outcome.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A sample argument of each kind, for the round trip.
std::string SampleArgument(ReasonArgument argument)
{
    // Each kind gets a value shaped like what its detail carries: digits for Number, free text
    // with a space for Text, and for Detail the detail text of another reason. That lets a nested
    // reason such as "neutral page unavailable: connection reset" take part in the round trip.
    switch (argument) {
    case ReasonArgument::None:
        return "";
    case ReasonArgument::Number:
        return "42";
    case ReasonArgument::Text:
        return "64 MB";
    case ReasonArgument::Detail:
        return "connection reset";
    }
    // Reached only for a value outside the enumerators, which the switch has no case for.
    return "";
}

bool HasChinese(const std::string& text)
{
    // Any byte at or above 0x80 counts. In GBK every Chinese character starts with such a byte, so
    // this tells words a person reads apart from plain ASCII codes, not Chinese from other
    // non-ASCII text.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

TEST(OutcomeWords, EveryReasonHasACodeADetailAndWords)
{
    std::set<std::string> codes, details;
    size_t index = 0;
    for (const ReasonInfo& row : OutcomeReasons()) {
        // The enumerators are the rows' places: ReasonInfoOf finds a row by it.
        EXPECT_EQ(static_cast<size_t>(row.m_nReason), index++);
        // The None row is the empty reason, with no code or words to check, but it still takes its
        // place in the index count above.
        if (row.m_nReason == OutcomeReason::None)
            continue;
        const std::string code = row.m_szCode, words = row.m_szWords, detail = row.m_szDetail;
        SCOPED_TRACE(code);
        EXPECT_FALSE(code.empty());
        // Codes may hold only lowercase letters and underscores, so a code with a digit, a capital
        // or a space fails here.
        EXPECT_EQ(code.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos);
        EXPECT_TRUE(codes.insert(code).second) << "two rows with one code";
        // Details must be unique because FromDetail turns a detail back into a row, and two rows
        // sharing one could not both read back as themselves.
        EXPECT_TRUE(details.insert(detail).second) << "two rows with one detail";
        EXPECT_TRUE(HasChinese(words)) << "no words for " << code;
        // A row takes an argument exactly when both its words and its detail hold a %s slot, so
        // neither text can drop the argument or invent one.
        const bool slot = row.m_nArgument != ReasonArgument::None;
        EXPECT_EQ(words.find("%s") != std::string::npos, slot);
        EXPECT_EQ(detail.find("%s") != std::string::npos, slot);
        // Filling the slot with a sample of the row's kind must still leave words a person reads.
        EXPECT_TRUE(HasChinese(COutcomeReason(row.m_nReason, SampleArgument(row.m_nArgument)).Words()));
    }
    EXPECT_EQ(OutcomeReasons().back().m_nReason, OutcomeReason::Other) << "Other takes any text: it comes last";
    // The states are listed by hand. Each needs words, and a name that SiteStateFromName turns
    // back into the same state.
    for (SiteState state : { SiteState::NotAsked, SiteState::Pending, SiteState::Offers, SiteState::None,
             SiteState::TimedOut, SiteState::Failed, SiteState::Stopped, SiteState::Blocked }) {
        EXPECT_TRUE(HasChinese(SiteStateWords(state))) << SiteStateName(state);
        EXPECT_EQ(SiteStateFromName(SiteStateName(state)), state);
    }
}

TEST(OutcomeWords, ADetailReadsBackAsItsReason)
{
    for (const ReasonInfo& row : OutcomeReasons()) {
        // Every row, None included, must survive Detail then FromDetail; for None the detail is
        // empty and reads back as None.
        const COutcomeReason reason(row.m_nReason, SampleArgument(row.m_nArgument));
        EXPECT_EQ(COutcomeReason::FromDetail(reason.Detail()), reason) << reason.Detail();
    }
    const struct {
        const char* detail;
        OutcomeReason reason;
        const char* arg;
        const char* words;
    } cases[] = {
        { "HTTP 500", OutcomeReason::HttpStatus, "500", "网站出错（HTTP 500）" },
        { "connection reset", OutcomeReason::ConnectionReset, "", "连接被重置" },
        { "connection timed out", OutcomeReason::ConnectionTimedOut, "", "连接超时" },
        { "unreadable prices: 3", OutcomeReason::UnreadablePrices, "3", "3 个价格无法识别" },
        { "page larger than 64 MB", OutcomeReason::PageTooLarge, "64 MB", "页面超过 64 MB" },
        { "browser page crashed", OutcomeReason::BrowserCrashed, "", "浏览器页面崩溃" },
        { "neutral page unavailable: connection reset", OutcomeReason::NeutralPageUnavailable, "connection reset",
            "中转页面无法打开：连接被重置" },
        { "neutral page unavailable: HTTP 502", OutcomeReason::NeutralPageUnavailable, "HTTP 502",
            "中转页面无法打开：网站出错（HTTP 502）" },
        { "neutral page unavailable", OutcomeReason::NeutralPageUnavailable, "", "中转页面无法打开" },
        { "verification required", OutcomeReason::VerificationRequired, "", "需验证" },
        // Texts no row makes: the engine's own, or a status that is no number.
        { "net::ERR_ABORTED", OutcomeReason::Other, "net::ERR_ABORTED", "其他错误（net::ERR_ABORTED）" },
        { "HTTP abc", OutcomeReason::Other, "HTTP abc", "其他错误（HTTP abc）" },
        { "HTTP ", OutcomeReason::Other, "HTTP ", "其他错误（HTTP ）" },
        { "", OutcomeReason::None, "", "" },
    };
    for (const auto& c : cases) {
        // Each case checks three things: the parse, the words, and that Detail gives back the
        // input byte for byte. For Other this means the whole text is kept as the argument, as
        // "HTTP abc" shows.
        const COutcomeReason reason = COutcomeReason::FromDetail(c.detail);
        EXPECT_EQ(reason, COutcomeReason(c.reason, c.arg)) << c.detail;
        EXPECT_EQ(reason.Words(), c.words) << c.detail;
        EXPECT_EQ(reason.Detail(), c.detail);
    }
}

TEST(OutcomeWords, AnOutcomeInWords)
{
    const struct {
        SiteState state;
        int offers;
        COutcomeReason reason;
        const char* words;
    } cases[] = {
        { SiteState::Offers, 12, {}, "12 个报价" },
        { SiteState::None, 0, {}, "无航班" },
        { SiteState::TimedOut, 0, {}, "超时" },
        { SiteState::Stopped, 0, {}, "已停止" },
        { SiteState::Pending, 0, {}, "查询中" },
        { SiteState::Blocked, 0, OutcomeReason::VerificationRequired, "需验证" },
        { SiteState::Failed, 0, {}, "失败" },
        { SiteState::Failed, 0, OutcomeReason::ConnectionReset, "失败：连接被重置" },
        { SiteState::Failed, 0, { OutcomeReason::HttpStatus, "500" }, "失败：网站出错（HTTP 500）" },
    };
    for (const auto& c : cases) {
        // The brace forms in the table build a COutcomeReason: {} is no reason, a bare enumerator
        // has no argument, and a pair gives reason and argument. With no reason an outcome reads
        // as its state alone. A Failed one with a reason reads as the state, a full-width colon,
        // then the reason's words, while Blocked with a reason shows only the reason's words.
        CSiteOutcome outcome;
        outcome.m_nState = c.state;
        outcome.m_nOffers = c.offers;
        outcome.SetReason(c.reason);
        EXPECT_EQ(OutcomeWords(outcome), c.words) << SiteStateName(c.state);
    }
    // An outcome stored with its detail alone gets its words all the same.
    CSiteOutcome stored { SiteState::Failed, 0, 1.0, "unreadable prices: 2" };
    // The fields are state, offer count, a double and the detail text. With no reason set,
    // Reason() is read from the detail, so "unreadable prices: 2" gives UnreadablePrices with
    // argument "2".
    EXPECT_EQ(stored.Reason(), COutcomeReason(OutcomeReason::UnreadablePrices, "2"));
    EXPECT_EQ(OutcomeWords(stored), "失败：2 个价格无法识别");
}

TEST(OutcomeWords, CombiningKeepsTheReasonOfTheDetailKept)
{
    CSiteOutcome failed { SiteState::Failed, 0, 1.0 };
    failed.SetReason(OutcomeReason::ConnectionRefused);
    CSiteOutcome found { SiteState::Offers, 3, 2.0 };
    // Offers beats Failed, and the result carries the kept outcome's own empty detail and reason
    // rather than the failure's.
    const CSiteOutcome both = CombineSiteOutcomes(failed, found);
    EXPECT_EQ(both.m_nState, SiteState::Offers);
    EXPECT_TRUE(both.m_strDetail.empty());
    EXPECT_TRUE(both.m_reason.Empty());
    CSiteOutcome none { SiteState::None, 0, 1.0 };
    // Failed beats None here even with None given first. SetReason above also filled m_strDetail,
    // which is why the kept detail is the reason's detail text.
    const CSiteOutcome worse = CombineSiteOutcomes(none, failed);
    EXPECT_EQ(worse.m_reason, COutcomeReason(OutcomeReason::ConnectionRefused));
    EXPECT_EQ(worse.m_strDetail, "connection refused");
}
