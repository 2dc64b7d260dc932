// Sparse texts: short ones shared through the process's pool, longer ones owned, both read alike.
#include "veyanimals/SparseText.h"

#include <gtest/gtest.h>
#include <vector>

using namespace veyanimals;

namespace {

// A text equal to the given one with a buffer of its own, as a reader's cell would be.
QString freshCopy(const QString &text) { return text.isNull() ? QString() : QString(text.constData(), text.size()); }

bool shareOneText(const SparseText &a, const SparseText &b) { return &a.text() == &b.text(); }

const QString kShortCode = QStringLiteral("M");
const QString kLongText = QStringLiteral("Holstein");

} // namespace

// Every text reads back as set; a blank one reads as a null text; only texts of one to four
// UTF-16 units are shared, whatever their letters.
TEST(SparseTextTest, ReadsBackWhatWasSetAndSharesOnlyShortTexts)
{
    const struct {
        QString text;
        bool shared;
    } cases[] = {
        {QString(), false},
        {QStringLiteral(""), false},
        {QStringLiteral(" "), true},
        {QStringLiteral("X"), true},
        {QStringLiteral("x"), true},
        {QStringLiteral("ZI"), true},
        {QStringLiteral("ABCD"), true},
        {QStringLiteral("ABCDE"), false},
        {QStringLiteral("Daisy Bell"), false},
        {QString::fromUtf8("é"), true},
        {QString::fromUtf8("Łó"), true},
        {QString::fromUtf8("\xF0\x9F\x90\x84\xF0\x9F\x90\x84"), true}, // two cows: four units
        {QString::fromUtf8("\xF0\x9F\x90\x84\xF0\x9F\x90\x84!"), false},
        {QString(QChar(0)), true},
        {QString(2, QChar(0)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const SparseText a(freshCopy(c.text));
        SparseText b;
        b = freshCopy(c.text);
        EXPECT_EQ(a.text(), c.text);
        EXPECT_EQ(a.text().size(), c.text.size());
        EXPECT_EQ(a.isEmpty(), c.text.isEmpty());
        EXPECT_EQ(a.text().isNull(), c.text.isEmpty());
        EXPECT_EQ(a, b);
        if (!c.text.isEmpty())
            EXPECT_EQ(shareOneText(a, b), c.shared);
    }
    // Texts that differ only in a letter's high byte or in length stay apart.
    EXPECT_NE(SparseText(QStringLiteral("A")), SparseText(QString(QChar(0x141))));
    EXPECT_NE(SparseText(QString(QChar(0))), SparseText(QString(2, QChar(0))));
    EXPECT_NE(SparseText("a"), SparseText("A"));
}

// Copies, moves and assignments between blank, shared and owned texts give the source's text;
// a copy of an owned text is a text of its own, a copy of a shared one the same text; a moved
// text is blank.
TEST(SparseTextTest, CopiesMovesAndAssignmentsBetweenKinds)
{
    const QString kinds[] = {QString(), kShortCode, kLongText};
    const auto check = [](const SparseText &target, const SparseText &source, const QString &text) {
        EXPECT_EQ(target.text(), text);
        EXPECT_EQ(target.text().isNull(), text.isEmpty());
        if (!text.isEmpty())
            EXPECT_EQ(shareOneText(target, source), text == kShortCode);
    };
    for (const QString &from : kinds)
        for (const QString &to : kinds) {
            SCOPED_TRACE((from + QStringLiteral(" -> ") + to).toStdString());
            const SparseText source(from);
            {
                const SparseText copy(source);
                check(copy, source, from);
            }
            {
                SparseText target(to);
                target = source;
                check(target, source, from);
                EXPECT_EQ(source.text(), from);
            }
            {
                SparseText target(to);
                target = source.text();
                check(target, source, from);
            }
            {
                SparseText moved(source);
                const SparseText target(std::move(moved));
                check(target, source, from);
                EXPECT_TRUE(moved.isEmpty()); // NOLINT(bugprone-use-after-move): what a move leaves
            }
            {
                SparseText moved(source);
                SparseText target(to);
                target = std::move(moved);
                check(target, source, from);
                EXPECT_TRUE(moved.isEmpty()); // NOLINT(bugprone-use-after-move)
            }
            {
                // A text set from itself, or from what it held, keeps it.
                SparseText target(from);
                const SparseText &same = target;
                target = same;
                EXPECT_EQ(target.text(), from);
                target = target.text();
                EXPECT_EQ(target.text(), from);
                target.clear();
                EXPECT_TRUE(target.text().isNull());
            }
        }
    // An owned text set to another keeps its place; set to a short text, it is shared.
    SparseText owned(kLongText);
    const QString *place = &owned.text();
    owned = QStringLiteral("Friesian");
    EXPECT_EQ(&owned.text(), place);
    owned = freshCopy(kShortCode);
    EXPECT_TRUE(shareOneText(owned, SparseText(kShortCode)));
}

// A pool takes no more texts than its capacity: texts it holds are still found, new ones are not
// pooled; blank and long texts never are.
TEST(SparseTextTest, PoolStopsAtItsCapacity)
{
    ShortTextPool pool(8);
    std::vector<const QString *> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(pool.shared(QString::number(i)));
        ASSERT_NE(held.back(), nullptr);
        EXPECT_EQ(*held.back(), QString::number(i));
    }
    EXPECT_EQ(pool.shared(QStringLiteral("8")), nullptr);
    EXPECT_EQ(pool.shared(QStringLiteral("99")), nullptr);
    EXPECT_EQ(pool.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pool.shared(freshCopy(QString::number(i))), held[static_cast<size_t>(i)]);
    EXPECT_EQ(pool.shared(QString()), nullptr);
    EXPECT_EQ(pool.shared(QStringLiteral("12345")), nullptr);
    EXPECT_EQ(pool.size(), 8);
}

// Passes that pool the same texts in different orders each get the one pooled text of each (or,
// past the capacity, none), and the pool holds exactly its capacity; records made, copied and
// moved in each pass read their texts back and share the pooled ones.
TEST(SparseTextTest, PassesInAnyOrderShareOnePooledText)
{
    constexpr int kPasses = 4, kTexts = 400, kCapacity = 300;
    ShortTextPool pool(kCapacity);
    std::vector<QString> texts;
    for (int i = 0; i < kTexts; ++i)
        texts.push_back(QStringLiteral("t") + QString::number(i));
    std::vector<std::vector<const QString *>> seen(kPasses, std::vector<const QString *>(kTexts));
    for (int t = 0; t < kPasses; ++t)
        for (int k = 0; k < kTexts; ++k) {
            const int i = (k * 7 + t * 101) % kTexts;
            seen[static_cast<size_t>(t)][static_cast<size_t>(i)] = pool.shared(freshCopy(texts[static_cast<size_t>(i)]));
        }
    int pooled = 0;
    for (int i = 0; i < kTexts; ++i) {
        const QString *one = nullptr;
        for (int t = 0; t < kPasses; ++t) {
            const QString *text = seen[static_cast<size_t>(t)][static_cast<size_t>(i)];
            EXPECT_EQ(text, seen[0][static_cast<size_t>(i)]) << "text " << i << ", pass " << t;
            if (text) {
                EXPECT_EQ(*text, texts[static_cast<size_t>(i)]);
                one = text;
            }
        }
        pooled += one ? 1 : 0;
    }
    EXPECT_EQ(pooled, kCapacity);
    EXPECT_EQ(pool.size(), kCapacity);

    // Through the process's pool: codes no other test sets, made, copied and moved in each pass.
    std::vector<std::vector<SparseText>> records(kPasses);
    for (int t = 0; t < kPasses; ++t) {
        std::vector<SparseText> &mine = records[static_cast<size_t>(t)];
        for (int k = 0; k < 1000; ++k) {
            SparseText code(QStringLiteral("~") + QString::number(k % 97));
            mine.push_back(code);
            mine.push_back(std::move(code));
            mine.emplace_back(QStringLiteral("~long") + QString::number(k));
        }
    }
    for (int t = 0; t < kPasses; ++t) {
        const std::vector<SparseText> &mine = records[static_cast<size_t>(t)];
        ASSERT_EQ(mine.size(), 3000U);
        for (int k = 0; k < 1000; ++k) {
            const size_t at = static_cast<size_t>(3 * k);
            EXPECT_EQ(mine[at], QStringLiteral("~") + QString::number(k % 97));
            EXPECT_TRUE(shareOneText(mine[at], mine[at + 1]));
            EXPECT_TRUE(shareOneText(mine[at], records[0][at]));
            EXPECT_EQ(mine[at + 2], QStringLiteral("~long") + QString::number(k));
        }
    }
}
