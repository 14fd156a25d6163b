// Folder passwords: MD5 digests, setting and changing a folder's password down its sub-tree, and the
// icon states of the tree.
#include "core/db/folder_passwords.h"

#include "core/shell/errors.h"
#include "core/db/doc_database.h"
#include "core/db/pvx_dataset.h"

#include <QCryptographicHash>
#include <QSet>
#include <QVector>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLockWaitMs = 10000;

// Runs "update folders set f_access=... where_tail". An empty digest is stored as an empty text (a
// bound empty string would reach some drivers as NULL).
void UpdateAccess(xDocDatabase &db, const QString &digest, const QString &where_tail)
{
    if (digest.isEmpty()) {
        db.NewDataSet(u"update folders set f_access='' where "_s + where_tail)->ExecSQL();
        return;
    }
    auto ds = db.NewDataSet(u"update folders set f_access=:access where "_s + where_tail);
    ds->SetParam(u"access"_s, digest);
    ds->ExecSQL();
}

void StoreDigest(xDocDatabase &db, int folder_id, const QString &digest)
{
    UpdateAccess(db, digest, u"f_id="_s + QString::number(folder_id));
}

void Propagate(xDocDatabase &db, int folder_id, const QString &current, QSet<int> &seen)
{
    seen.insert(folder_id);
    auto ds = db.NewDataSet(u"select * from folders where f_parent="_s + QString::number(folder_id));
    ds->Open();
    QVector<int> children;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int id = ds->FieldByName(u"f_id"_s).AsInteger();
        if (!seen.contains(id)) // a parent chain that loops back is followed once
            children.append(id);
    }
    ds->Close();
    if (children.isEmpty())
        return;
    QStringList ids;
    for (int id : children)
        ids.append(QString::number(id));
    UpdateAccess(db, current, u"f_id in ("_s + ids.join(u',') + u')');
    for (int id : children)
        Propagate(db, id, current, seen);
}

} // namespace

CMD5::CMD5(const char *text)
{
    const QByteArray bytes(text, text ? qsizetype(std::strlen(text)) : 0);
    digest_ = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString PasswordDigest(const QString &typed)
{
    const QByteArray bytes = typed.toLocal8Bit();
    return CMD5(bytes.constData()).getMD5Digest();
}

void PropagateFolderPassword(xDocDatabase &db, int folder_id, const QString &current)
{
    QSet<int> seen;
    Propagate(db, folder_id, current, seen);
}

bool SetFolderPassword(xDocDatabase &db, int folder_id, const QString &typed, QString &current)
{
    if (typed.isEmpty())
        return false;
    const QString digest = PasswordDigest(typed);
    xDbTransaction txn(*db.Link(), kLockWaitMs);
    StoreDigest(db, folder_id, digest);
    PropagateFolderPassword(db, folder_id, digest);
    txn.Commit();
    current = digest;
    return true;
}

xPasswordChange ChangeFolderPassword(xDocDatabase &db, int folder_id, const QString &old_typed,
                                     const QString &new_typed, QString &current)
{
    auto ds = db.NewDataSet(u"select * from folders where f_id="_s + QString::number(folder_id));
    ds->Open();
    if (ds->Eof())
        return xPasswordChange::NoFolder;
    const QString stored = ds->FieldByName(u"f_access"_s).AsString();
    ds->Close();
    if (PasswordDigest(old_typed) != stored)
        return xPasswordChange::WrongOld;

    const QString digest = new_typed.isEmpty() ? QString() : PasswordDigest(new_typed);
    xDbTransaction txn(*db.Link(), kLockWaitMs);
    StoreDigest(db, folder_id, digest);
    PropagateFolderPassword(db, folder_id, digest);
    txn.Commit();
    // Removing one folder's password does not forget the password other folders show.
    if (!digest.isEmpty())
        current = digest;
    return xPasswordChange::Changed;
}

QHash<int, int> FolderIconStates(xDocDatabase &db, const QString &current)
{
    QHash<int, int> states;
    auto ds = db.NewDataSet(u"select * from folders"_s);
    ds->Open();
    const int access_col = ds->FieldIndex(u"f_access"_s);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString access = access_col >= 0 ? ds->Fields(access_col).AsString() : QString();
        int image = 2;
        if (!current.isEmpty() && access == current)
            image = 4;
        else if (access.trimmed().isEmpty())
            image = 0;
        states.insert(ds->FieldByName(u"f_id"_s).AsInteger(), image);
    }
    return states;
}
