// The order people expect of names: letters compared without regard to case (ASCII letters folded), runs
// of digits compared as numbers, so "note 2" comes before "note 10".
#pragma once

#include <QStringView>

// Below zero when a sorts before b, zero when they are the same name for the order (they differ at most in
// the case of letters), above zero after. Numbers equal in value ("7", "007") are told apart by their leading
// zeros when nothing else differs, fewer first.
int NaturalCompare(QStringView a, QStringView b);

inline bool NaturalLess(QStringView a, QStringView b)
{
    return NaturalCompare(a, b) < 0;
}
