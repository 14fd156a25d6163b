// Applies the language file to a window: captions, hints, items, lines, columns and panels by objectName.
// Keys are "<form>_<component>_<suffix>" for every named object inside the form, however deep the layout nests it.
#include "ui/shell/apply_language.h"

#include "core/shell/lang.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeView>

namespace {

// Empty, or only spaces, tabs, CR and LF.
bool IsBlank(const QString &value)
{
    for (const QChar c : value)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

// Blank values and "--" leave the designed text.
bool IsUsable(const QString &value)
{
    return !IsBlank(value) && value != QLatin1String("--");
}

QString Lookup(const QString &section, const QString &key)
{
    const QString value = ReadLangValue(section, key, QString());
    return IsUsable(value) ? value : QString();
}

// Item and line values: every grave accent starts a new line; a final line break adds no empty line.
QStringList ValueLines(QString value)
{
    value.replace(u'`', u'\n');
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(value.mid(start, i - start));
        if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < value.size())
        lines.append(value.mid(start));
    return lines;
}

// Column and panel values: fields between grave accents, up to the first empty or blank one.
QStringList ValueFields(const QString &value, qsizetype max_count)
{
    QStringList fields;
    const QStringList parts = value.split(u'`');
    for (qsizetype i = 0; i < parts.size() && i < max_count; ++i) {
        if (IsBlank(parts.at(i)))
            break;
        fields.append(parts.at(i));
    }
    return fields;
}

// A widget that is a window of its own (a dialog, another main window) is another form with its own section.
bool IsOtherForm(const QObject *o)
{
    const auto *w = qobject_cast<const QWidget *>(o);
    if (!w)
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// The tab widget (or tool box) that shows this widget as one of its pages, with the page's index.
bool TabPageOf(QWidget *w, QWidget **owner, int *index)
{
    QWidget *p = w->parentWidget();
    if (auto *stack = qobject_cast<QStackedWidget *>(p)) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            const int i = tabs->indexOf(w);
            if (i >= 0) {
                *owner = tabs;
                *index = i;
                return true;
            }
        }
    }
    for (QWidget *q = p; q; q = q->parentWidget()) {
        if (auto *box = qobject_cast<QToolBox *>(q)) {
            const int i = box->indexOf(w);
            if (i >= 0) {
                *owner = box;
                *index = i;
                return true;
            }
            break;
        }
    }
    return false;
}

// Replaces item texts in place: item data and check states stay with their rows; rows are added or removed
// to match the number of lines.
void SetListItems(QListWidget *list, const QStringList &lines)
{
    bool checkable = false;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
            checkable = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < list->count()) {
            list->item(int(i))->setText(lines.at(i));
        } else {
            auto *item = new QListWidgetItem(lines.at(i), list);
            if (checkable) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        }
    }
    while (list->count() > lines.size())
        delete list->takeItem(list->count() - 1);
}

void SetComboItems(QComboBox *combo, const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < combo->count())
            combo->setItemText(int(i), lines.at(i));
        else
            combo->addItem(lines.at(i));
    }
    while (combo->count() > lines.size())
        combo->removeItem(combo->count() - 1);
}

void SetComboText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    const int i = combo->findText(text);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

void SetColumnCaptions(QAbstractItemView *view, const QString &value)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QStringList fields = ValueFields(value, model->columnCount());
    for (qsizetype i = 0; i < fields.size(); ++i)
        model->setHeaderData(int(i), Qt::Horizontal, fields.at(i));
}

// A list view in the original's sense: an item view with column captions.
bool ShowsColumns(QObject *o)
{
    if (auto *tree = qobject_cast<QTreeView *>(o))
        return !tree->isHeaderHidden();
    if (auto *table = qobject_cast<QTableView *>(o))
        return !table->horizontalHeader()->isHidden();
    return qobject_cast<QListView *>(o) != nullptr;
}

// The texts a component's kind takes besides its caption and hint.
void ApplyKindTexts(QObject *c, const QString &section, const QString &prefix)
{
    const auto value = [&](const char *suffix) { return Lookup(section, prefix + QLatin1String(suffix)); };

    if (auto *edit = qobject_cast<QLineEdit *>(c)) {
        if (const QString v = value("_text"); !v.isEmpty())
            edit->setText(v);
    } else if (auto *list = qobject_cast<QListWidget *>(c)) {
        if (const QString v = value("_items.strings"); !v.isEmpty())
            SetListItems(list, ValueLines(v));
    } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
        if (const QString v = value("_items.strings"); !v.isEmpty())
            SetComboItems(combo, ValueLines(v));
        if (const QString v = value("_text"); !v.isEmpty())
            SetComboText(combo, v);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(c)) {
        if (const QString v = value("_lines.strings"); !v.isEmpty())
            memo->setPlainText(ValueLines(v).join(u'\n'));
    } else if (auto *rich = qobject_cast<QTextEdit *>(c)) {
        if (const QString v = value("_lines.strings"); !v.isEmpty())
            rich->setPlainText(ValueLines(v).join(u'\n'));
    } else if (auto *group = qobject_cast<QGroupBox *>(c); group && group->property("radio_group").toBool()) {
        if (const QString v = value("_items.strings"); !v.isEmpty()) {
            const QStringList lines = ValueLines(v);
            const QList<QRadioButton *> radios = group->findChildren<QRadioButton *>();
            for (qsizetype i = 0; i < radios.size() && i < lines.size(); ++i)
                radios.at(i)->setText(lines.at(i));
        }
    } else if (ShowsColumns(c)) {
        if (const QString v = value("_columns"); !v.isEmpty())
            SetColumnCaptions(static_cast<QAbstractItemView *>(c), v);
    } else if (auto *bar = qobject_cast<QStatusBar *>(c)) {
        if (const QString v = value("_panels"); !v.isEmpty()) {
            const QList<QLabel *> panels = bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            const QStringList fields = ValueFields(v, panels.size());
            for (qsizetype i = 0; i < fields.size(); ++i)
                panels.at(i)->setText(fields.at(i));
        }
    }
}

void ApplyTexts(QObject *c, const QString &section, const QString &prefix)
{
    if (const QString v = Lookup(section, prefix + QLatin1String("_caption")); !v.isEmpty())
        SetCaption(c, v);
    if (const QString v = Lookup(section, prefix + QLatin1String("_hint")); !v.isEmpty())
        SetHint(c, v);
    if (qobject_cast<QWidget *>(c))
        ApplyKindTexts(c, section, prefix);
}

bool IsNamed(const QObject *o)
{
    const QString name = o->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Every named object below `parent`, depth first in creation order, gets owner_prefix + "_" + its name:
// the nesting of widgets in layouts adds nothing to the key.
void TranslateOwned(QObject *parent, const QString &section, const QString &owner_prefix)
{
    const QObjectList children = parent->children();
    for (QObject *child : children) {
        if (IsOtherForm(child))
            continue;
        if (IsNamed(child))
            ApplyTexts(child, section, owner_prefix + u'_' + child->objectName());
        TranslateOwned(child, section, owner_prefix);
    }
}

} // namespace

void ApplyLanguage(QObject *form)
{
    if (!form)
        return;
    TranslateComponent(form, form->objectName(), QString());
}

void TranslateComponent(QObject *component, const QString &section, const QString &parent_prefix)
{
    if (!component)
        return;
    const QString prefix =
        parent_prefix.isEmpty() ? component->objectName() : parent_prefix + u'_' + component->objectName();
    ApplyTexts(component, section, prefix);
    TranslateOwned(component, section, prefix);
}

void SetCaption(QObject *component, const QString &caption)
{
    if (auto *menu = qobject_cast<QMenu *>(component)) {
        menu->setTitle(caption); // the menu's action shows the title
        return;
    }
    if (auto *action = qobject_cast<QAction *>(component)) {
        action->setText(caption);
        return;
    }
    auto *w = qobject_cast<QWidget *>(component);
    if (!w)
        return;
    if (w->isWindow() || qobject_cast<QDockWidget *>(w)) {
        w->setWindowTitle(caption);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setText(caption);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        label->setText(caption);
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        group->setTitle(caption);
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(caption);
    } else {
        QWidget *owner = nullptr;
        int index = -1;
        if (TabPageOf(w, &owner, &index)) {
            if (auto *tabs = qobject_cast<QTabWidget *>(owner))
                tabs->setTabText(index, caption);
            else if (auto *box = qobject_cast<QToolBox *>(owner))
                box->setItemText(index, caption);
            return;
        }
        // Other widgets with a text of their own (custom buttons, panels with a caption).
        const QMetaObject *meta = w->metaObject();
        const int p = meta->indexOfProperty("text");
        if (p >= 0 && meta->property(p).isWritable() && meta->property(p).metaType().id() == QMetaType::QString)
            w->setProperty("text", caption);
    }
}

void SetHint(QObject *component, const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    const QString tool_tip = bar < 0 ? hint : hint.left(bar);
    const QString status_tip = bar < 0 ? hint : hint.mid(bar + 1);
    if (auto *action = qobject_cast<QAction *>(component)) {
        action->setToolTip(tool_tip);
        action->setStatusTip(status_tip);
    } else if (auto *w = qobject_cast<QWidget *>(component)) {
        w->setToolTip(tool_tip);
        w->setStatusTip(status_tip);
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            menu->menuAction()->setToolTip(tool_tip);
            menu->menuAction()->setStatusTip(status_tip);
        }
    }
}
