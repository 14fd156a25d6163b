// Passwords of server connections kept in the system keyring (the Secret Service through QtKeychain):
// the setting "ado_conn_str" then holds the string without its password plus a marker.
#pragma once

#include <QString>

class xRegValues;

// The entry that marks a connection string whose password is in the keyring ("Password Store=keyring").
extern const QString kKeyringMarkerKey;
extern const QString kKeyringMarkerValue;
// What a masked password looks like in texts shown to the user.
extern const QString kMaskedPassword;

// Whether the string carries the keyring marker and no password of its own (false for a string that
// does not parse).
bool HasKeyringMarker(const QString &conn_str);
// The name a connection's password is kept under: the connection string without its password entries
// and without the marker, as ConnString writes it. Throws xError for a string that does not parse.
QString KeyringKeyOf(const QString &conn_str);

// Whether a keyring can be reached: a Secret Service (or KWallet) on the session bus.
bool KeyringAvailable();

struct xStoredConnString
{
    QString setting;               // what "ado_conn_str" holds
    bool in_keyring = false;       // the password went to the keyring
    bool password_in_file = false; // the password stays in the setting (no keyring, or it refused)
    QString keyring_error;         // why the keyring refused, when it did
};
// Moves the password of conn_str into the keyring when one is available. A string without a password,
// one that does not parse (a data link file's path) and one already carrying the marker are kept as
// they are.
xStoredConnString StoreConnStringPassword(const QString &conn_str);

// The full connection string for a setting: a marked string gets its password back from the keyring (read
// once per run, then remembered); any other string is returned unchanged. Throws xError (never naming the
// password) when the keyring is missing or holds nothing for the connection.
QString RestoreConnStringPassword(const QString &setting);

// Forgets the passwords read from or written to the keyring in this run (the next use reads it again).
void ClearKeyringCache();
// Removes a connection's password from the keyring (for a string with or without its password).
// Returns false when there is no keyring or it refused.
bool DeleteKeyringPassword(const QString &conn_str);

// Writes "ado_conn_str" from a full connection string, through StoreConnStringPassword. tell_user is set
// the first time a password has to stay in the settings file (the setting "pwd_notice_shown" keeps that it
// was told), or whenever the keyring refused it.
struct xConnSettingWritten
{
    xStoredConnString stored;
    bool tell_user = false;
    QString notice; // the text to tell, when tell_user
};
xConnSettingWritten StoreConnectionSetting(xRegValues &reg_vals, const QString &conn_str);

// A connection string as a text field shows it: its password replaced by asterisks, the real one kept
// aside. A setting with the keyring marker is shown with a masked password too, read from the keyring
// only when the full string is asked for.
class xMaskedConnString
{
public:
    void Set(const QString &conn_str);
    QString Shown() const { return shown_; }
    // The full string behind the field's current text: an entry Password=******** (or Pwd) stands for
    // the kept password; any other text is taken as it is. May read the keyring (throws xError).
    QString Unmask(const QString &field_text) const;
    // The same, or the field's text as it is when the password cannot be had (to start an editor from).
    QString UnmaskedOrAsShown(const QString &field_text) const;

private:
    QString source_;
    QString password_;
    QString shown_;
};
