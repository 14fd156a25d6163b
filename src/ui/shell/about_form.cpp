// Window TAbout: the About dialog: the product's name and version, Qt and the libraries in use, the home
// page, and an "OK" button. Created once at start-up and shown by the Help menu's "&About PVX..." command.
#include "ui/shell/about_form.h"

#include "core/shell/library_versions.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/help_links.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TAbout::TAbout(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"About"_s);
    setWindowTitle(u"About"_s);

    auto *product = new QLabel(u"Folioquell"_s, this);
    product->setObjectName(u"ProductName"_s);
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);

    // The version is the build's, so it is not a translatable caption (no objectName).
    auto *version = new QLabel(u"Version "_s + QStringLiteral(FOLIOQUELL_VERSION), this);
    version->setAlignment(Qt::AlignCenter);

    auto *about = new QLabel(u"A desktop document database."_s, this);
    about->setObjectName(u"Comments"_s);
    about->setAlignment(Qt::AlignCenter);

    // What the program runs on, as the libraries report it: the first thing a bug report needs.
    QStringList lines;
    for (const xLibraryVersion &lib : LibraryVersions())
        lines.append(lib.name + u' ' + lib.version);
    auto *libraries = new QPlainTextEdit(lines.join(u'\n'), this);
    libraries->setObjectName(u"Libraries"_s);
    libraries->setReadOnly(true);
    libraries->setFixedHeight(libraries->fontMetrics().lineSpacing() * 7 + 12);

    auto *home = new QLabel(u"<a href=\"%1\">%1</a>"_s.arg(QLatin1String(kHomePageUrl)), this);
    home->setOpenExternalLinks(true);
    home->setAlignment(Qt::AlignCenter);

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    QDialogButtonBox *buttons = DialogButtonRow(this, {{ok, QDialogButtonBox::AcceptRole}});
    buttons->setCenterButtons(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(about);
    layout->addWidget(home);
    layout->addSpacing(4);
    layout->addWidget(libraries);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(340, 300)));

    ApplyLanguage(this);
}
