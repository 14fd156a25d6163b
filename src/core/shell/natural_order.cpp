// The natural order of names: digits as numbers, ASCII letters folded.
#include "core/shell/natural_order.h"

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    int zeros = 0; // the first difference in leading zeros: decides between numbers of equal value
    while (i < a.size() && j < b.size()) {
        const char16_t x = a[i].unicode(), y = b[j].unicode();
        if (IsDigit(x) && IsDigit(y)) {
            // Two numbers: without their leading zeros, the longer is the larger; of equal length the
            // first differing digit decides.
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == u'0')
                ++si;
            while (sj < b.size() && b[sj] == u'0')
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei].unicode()))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej].unicode()))
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            if (zeros == 0 && si - i != sj - j)
                zeros = si - i < sj - j ? -1 : 1; // "7" before "007"
            i = ei;
            j = ej;
            continue;
        }
        const char16_t fx = Folded(x), fy = Folded(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return zeros;
}
