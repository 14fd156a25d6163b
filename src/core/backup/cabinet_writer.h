// Microsoft Cabinet files written by this program: MSZIP data blocks compressed independently of each other
// on every core, several folders where the members pass what one folder holds, cabinet sets where one file
// would pass the 4 GiB a cabinet can hold. Every member stays whole inside one folder of one cabinet.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class xJobControl;

struct xCabMember
{
    QString name;       // name inside the cabinet (a plain file name)
    QString path;       // the file its bytes come from
    qint64 offset = 0;  // where they start in that file
    qint64 length = -1; // how many there are (-1: to the end of the file)
};

// Uncompressed bytes of one data block (the last block of a folder may hold fewer).
inline constexpr int kCabBlockSize = 32768;

struct xCabLimits
{
    // Data blocks one folder holds: the format counts them in 16 bits, and readers refuse a member that
    // ends past 65,535 full blocks of its folder.
    int blocks_per_folder = 65535;
    // Bytes one cabinet file holds: its sizes and offsets are 32-bit numbers.
    qint64 cabinet_size = 0xFFFFFFFFLL;

    // The largest member: what one folder holds.
    qint64 MemberLimit() const { return qint64(kCabBlockSize) * blocks_per_folder; }
    // The size of the parts a large file is cut into: the largest of which two fit into one cabinet,
    // however badly they compress.
    qint64 PartSize() const;
};

// The cabinets of a set, counted from 0: the file name the headers of the set give cabinet i (the next and
// previous cabinets are named so that readers find them), and the new file cabinet i is written to.
struct xCabSetFiles
{
    std::function<QString(int)> name;
    std::function<QString(int)> path;
};

struct xCabWriteOptions
{
    xCabLimits limits;
    int threads = 0; // compressing threads; 0: one per core
    int level = 1;   // libdeflate's compression level (1 fastest ... 12 smallest)
};

// Writes the members, in order, into as few cabinets as hold them whatever the data compresses to: members
// share a folder while it holds them, a cabinet gets further folders while it stays below its size, and
// the next member that would pass it starts the next cabinet of the set. Each member must fit into one
// folder (MemberLimit). The cabinets are flushed to disk. Progress goes to job in bytes of the members;
// job may cancel. Returns how many cabinets were written (files.path(0) to files.path(n - 1)). Throws
// xError (xCancelled) naming the cause; then every file it wrote has been removed.
int WriteCabinetSet(const QList<xCabMember> &members, const xCabSetFiles &files, xJobControl *job = nullptr,
                    const xCabWriteOptions &options = {});

// The members in one cabinet at path (a new file); throws xError when they need more than one.
void WriteCabinet(const QString &path, const QList<xCabMember> &members, xJobControl *job = nullptr,
                  const xCabWriteOptions &options = {});
