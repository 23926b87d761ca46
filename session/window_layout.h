#pragma once

#include <array>
#include <string_view>

// The installer window as every toolkit lays it out: its controls, where
// they stand, what they say at start. Positions are pixels at 96 dots per
// inch within the parent's client area; a label's width and height are 0:
// it sizes itself to its text.
namespace fondrest::layout {

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Control {
    std::string_view name;
    std::string_view parent;
    Box box;
    std::u16string_view text;
};

inline constexpr std::u16string_view kCaption = u"Установка обновления ПК \"Фондрест\"";
// The question boxes' caption, and what Button4 says once the run is over
// and closing is all that is left.
inline constexpr std::u16string_view kQuestionCaption = u"Внимание!";
inline constexpr std::u16string_view kCloseText = u"Закрыть";
inline constexpr int kClientWidth = 482;
inline constexpr int kClientHeight = 373;
// The body's and the header's bevel is one pixel; the footer's, lowered
// outside and raised inside, two.
inline constexpr int kPanelBevel = 1;
inline constexpr int kFooterBevel = 2;

// Header, body and footer, stacked; the developer panel beyond the right
// edge, where nobody sees it.
inline constexpr Control Panel4{"Panel4", "Form1", {0, 0, 482, 64}, u""};
inline constexpr Control Panel3{"Panel3", "Form1", {0, 64, 482, 261}, u""};
inline constexpr Control Panel2{"Panel2", "Form1", {0, 325, 482, 48}, u""};
inline constexpr Control Panel1{"Panel1", "Form1", {498, 21, 785, 740}, u"Panel1"};

inline constexpr Control Label4{"Label4", "Panel4", {24, 14, 0, 0}, u"Программный комплекс \"Фондрест\""};
inline constexpr Control Label5{"Label5", "Panel4", {24, 44, 0, 0}, u"Установка обновления. Дополнение."};
inline constexpr Control Image1{"Image1", "Panel4", {426, 10, 45, 45}, u""};

// In drawing order from the bottom up: the side picture lies beneath the rest.
inline constexpr Control Image2{"Image2", "Panel3", {234, 2, 248, 260}, u""};
inline constexpr Control Label6{"Label6", "Panel3", {32, 32, 0, 0}, u"Ход выполнения установки:"};
inline constexpr Control Label2{"Label2", "Panel3", {32, 88, 0, 0}, u"Текущее действие:"};
inline constexpr Control Label3{"Label3", "Panel3", {52, 115, 0, 0}, u""};
inline constexpr Control Label7{"Label7", "Panel3", {52, 214, 0, 0},
                                u"* Данная программа обновления выполняется однократно на главном компьютере "};
inline constexpr Control Label8{"Label8", "Panel3", {59, 226, 0, 0},
                                u"(сервере). Программный комплекс \"Фондрест\" на всех рабочих станциях "};
inline constexpr Control Label9{"Label9", "Panel3", {60, 239, 0, 0}, u"и сервере должен быть закрыт."};
inline constexpr Control LabelerrorCount{"LabelerrorCount", "Panel3", {97, 133, 0, 0}, u"0"};
inline constexpr Control Label13{"Label13", "Panel3", {52, 133, 0, 0}, u"Ошибки:"};
inline constexpr Control ProgressBar1{"ProgressBar1", "Panel3", {30, 59, 423, 17}, u""};

inline constexpr Control Label11{"Label11", "Panel2", {13, 15, 0, 0}, u"Пароль администратора"};
inline constexpr Control Button1{"Button1", "Panel2", {286, 12, 90, 25}, u"Выполнить"};
inline constexpr Control Button4{"Button4", "Panel2", {380, 12, 90, 25}, u"Отменить"};
// A preset that nothing reads, shown masked.
inline constexpr Control Edit4{"Edit4", "Panel2", {144, 12, 101, 21}, u"000"};

inline constexpr Control LMDMemo001{"LMDMemo001", "Panel1", {8, 24, 380, 360}, u""};
inline constexpr Control LMDMemo002{"LMDMemo002", "Panel1", {396, 24, 380, 360}, u""};
inline constexpr Control LMDMemo003{"LMDMemo003", "Panel1", {8, 392, 250, 290}, u""};
inline constexpr Control LMDMemo004{"LMDMemo004", "Panel1", {266, 392, 250, 290}, u""};
inline constexpr Control LMDMemo2{"LMDMemo2", "Panel1", {524, 392, 252, 290}, u""};
inline constexpr Control Button3{"Button3", "Panel1", {8, 698, 75, 25}, u"1"};
inline constexpr Control Button2{"Button2", "Panel1", {90, 698, 75, 25}, u"2"};
inline constexpr Control Button5{"Button5", "Panel1", {172, 698, 75, 25}, u"Стоп"};
inline constexpr Control LN1lb{"LN1lb", "Panel1", {264, 703, 0, 0}, u"0"};
inline constexpr Control LN2lb{"LN2lb", "Panel1", {344, 703, 0, 0}, u"0"};

// The widest text Label3 shows, the result of a run without failed batches.
inline constexpr std::u16string_view kWidestActionText = u"Oбновление установлено успешно.";

// A text that a label must show whole, and the room the layout leaves it
// before the next control to its right and below it.
struct TextRoom {
    std::u16string_view text;
    int width = 0;
    int height = 0;
};

// The window's texts that stand just left of another control; the window's
// font must leave each clear of that control and of the line below.
inline constexpr std::array<TextRoom, 3> kTightTexts = {{
    {Label13.text, LabelerrorCount.box.x - Label13.box.x, Label7.box.y - Label13.box.y},
    {Label11.text, Edit4.box.x - Label11.box.x, Panel2.box.height - kFooterBevel - Label11.box.y},
    {kWidestActionText, Image2.box.x - Label3.box.x, Label13.box.y - Label3.box.y},
}};

// The red warning lines, transparent over the side picture: each must stay
// inside the body's bevel and clear of the line below.
inline constexpr int kBodyInsideRight = Panel3.box.width - kPanelBevel;
inline constexpr int kBodyInsideBottom = Panel3.box.height - kPanelBevel;
inline constexpr std::array<TextRoom, 3> kWarningTexts = {{
    {Label7.text, kBodyInsideRight - Label7.box.x, Label8.box.y - Label7.box.y},
    {Label8.text, kBodyInsideRight - Label8.box.x, Label9.box.y - Label8.box.y},
    {Label9.text, kBodyInsideRight - Label9.box.x, kBodyInsideBottom - Label9.box.y},
}};

} // namespace fondrest::layout
