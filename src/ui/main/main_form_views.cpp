// Main window Tmain_form: the document list views, the toolbar captions and the preview switch.
// Each command keeps its check marks and its setting in step.
#include "ui/main/main_form.h"

#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/docs/doc_list_view.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Applies a style to the document list, checks the matching entry in both sets of menu items and
// stores it under "ViewStyle". Values outside LargeIcons..Details are ignored. The arrays must
// list the actions in the order of the style values, since index i is compared with style.
void Tmain_form::SetViewStyle(int style)
{
    if (style < DocListView::LargeIcons || style > DocListView::Details)
        return;
    docs_view->SetViewStyle(DocListView::ViewStyle(style));
    QAction *view_items[] = {LargeIcons2, SmallIcons2, List2, Details2};
    QAction *popup_items[] = {LargeIcons1, SmallIcons1, List1, Details1};
    for (int i = 0; i < 4; ++i) {
        view_items[i]->setChecked(i == style);
        popup_items[i]->setChecked(i == style);
    }
    reg_vals.Set(u"ViewStyle"_s, style);
}

void Tmain_form::LargeIcons1Click()
{
    SetViewStyle(DocListView::LargeIcons);
}

void Tmain_form::SmallIcons1Click()
{
    SetViewStyle(DocListView::SmallIcons);
}

void Tmain_form::List1Click()
{
    SetViewStyle(DocListView::List);
}

void Tmain_form::Details1Click()
{
    SetViewStyle(DocListView::Details);
}

void Tmain_form::SpeedListButton1Click()
{
    // Cycles through the four styles. With values 0 to 3 the last one wraps around, because (3 +
    // 1) % 4 = 0.
    SetViewStyle((docs_view->viewStyle() + 1) % 4);
}

void Tmain_form::ApplyButtonCaptions(bool on)
{
    struct Caption
    {
        QToolButton *button;
        int text;
    };
    // Each button is paired with the number of its language text.
    const Caption captions[] = {{NewFolder, 1018},    {Delbtn, 1019},       {SpeedListButton1, 1020},
                                {SpeedButton1, 1021}, {SpeedButton2, 1022}, {SpeedButton3, 1023},
                                {SpeedButton4, 1024}, {SpeedButton5, 1025}, {SpeedButton6, 1026},
                                {SpeedButton7, 1027}, {SpeedButton8, 1028}, {SpeedButton9, 1041}};
    for (const Caption &c : captions) {
        c.button->setText(on ? LangString(c.text) : QString());
        c.button->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        // With captions on, the buttons are 55 high and the toolbar 62; with captions off, 45 and
        // 52. Either way the toolbar stays 7 pixels taller than its buttons.
        c.button->setFixedHeight(on ? 55 : 45);
    }
    ToolBar1->setFixedHeight(on ? 62 : 52);
    // The check mark is set here as well, so a caller that applies a stored setting keeps the menu
    // in step.
    ButtonCaptions1->setChecked(on);
}

void Tmain_form::ButtonCaptions1Click()
{
    // The item has toggled its own check mark already.
    const bool on = ButtonCaptions1->isChecked();
    ApplyButtonCaptions(on);
    // Stored as 1 or 0.
    reg_vals.Set(u"ButtonCaps"_s, on ? 1 : 0);
}

void Tmain_form::ApplyPreview(bool on, int list_height)
{
    DocumentPreview1->setChecked(on);
    // Hiding the preview's pane hides the splitter bar above it too, and the list fills the right pane.
    preview_panel->setVisible(on);
    Label5->setVisible(on);
    xPanel2->setVisible(on);
    // The pane size is set only when the preview is shown. When hidden, the splitter keeps its
    // last sizes.
    if (on)
        SetFirstPaneSize(Splitter2, list_height);
}

void Tmain_form::DocumentPreview1Click()
{
    show_preview = DocumentPreview1->isChecked();
    reg_vals.Set(u"show_preview"_s, show_preview);
    // Switching the preview on from the menu gives the list pane of Splitter2 204 pixels.
    ApplyPreview(show_preview, 204);
    // The preview is reloaded after the switch, so the selected document appears at once or is
    // dropped.
    ReloadPreviewAfterSwitch();
}
