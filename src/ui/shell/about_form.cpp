// Window TAbout: the About dialog, the product's name and version and an "OK" button.
// Created once at start-up and shown by the Help menu's "&About PVX..." command.
#include "ui/shell/about_form.h"

#include "ui/shell/apply_language.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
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

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(about);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 160)));

    ApplyLanguage(this);
}
