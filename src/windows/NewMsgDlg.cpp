/*
 * Builds and runs the program's message dialog on a fixed pixel layout. layoutMessageDialog
 * derives button sizes from the font's average letter and places the picture, text and button
 * group. CreateMessageDialog measures the wrapped text, applies that layout to new child widgets
 * and ties each button to done(result) or to help. It also picks the default and cancel buttons
 * and sizes and positions the window. ShowMessageDialogAt runs it modally and returns the clicked
 * button's result. Since closing from the frame is ignored and Escape only clicks the cancel
 * button, a button click is what ends the dialog.
 */
#include "windows/NewMsgDlg.h"

#include "windows/MessageBitmaps.h"
#include "base/CheckedMath.h"
#include "windows/HelpRouter.h"
#include "windows/ReadablePalette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace orbiclock {
namespace {

constexpr int kPictureSize = 32;
constexpr int kMargin = 8;
constexpr int kButtonSpacing = 4;

// Only Custom has no picture; every other kind gets one.
bool hasPicture(MessageKind kind)
{
    return kind != MessageKind::Custom;
}

QPixmap pictureOf(MessageKind kind, const QWidget& dialog)
{
    switch (kind) {
    case MessageKind::Warning: return transparentMessageBitmap(MessageBitmap::Warning);
    case MessageKind::Error: return transparentMessageBitmap(MessageBitmap::Error);
    case MessageKind::Information: return transparentMessageBitmap(MessageBitmap::Information);
    // Confirmation has no built-in bitmap, so it takes the style's question icon at 32 by 32.
    case MessageKind::Confirmation:
        return dialog.style()
            ->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog)
            .pixmap(kPictureSize, kPictureSize);
    case MessageKind::Custom: break;
    }
    return {};
}

/// The caption with its Alt key marked: a letter no other button of the set uses. OK has none, as
/// Enter presses it.
QString captionWithMnemonic(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes: return QStringLiteral("&Yes");
    case DialogButton::No: return QStringLiteral("&No");
    case DialogButton::Cancel: return QStringLiteral("&Cancel");
    case DialogButton::Abort: return QStringLiteral("&Abort");
    case DialogButton::Retry: return QStringLiteral("&Retry");
    case DialogButton::Ignore: return QStringLiteral("&Ignore");
    case DialogButton::All: return QStringLiteral("A&ll");
    case DialogButton::NoToAll: return QStringLiteral("N&o to all");
    case DialogButton::YesToAll: return QStringLiteral("Y&es to all");
    case DialogButton::Help: return QStringLiteral("&Help");
    case DialogButton::OK: break;
    }
    return dialogButtonCaption(button);
}

} // namespace

// These names become the buttons' object names; the two "to all" names have no spaces.
QString dialogButtonName(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes: return QStringLiteral("Yes");
    case DialogButton::No: return QStringLiteral("No");
    case DialogButton::OK: return QStringLiteral("OK");
    case DialogButton::Cancel: return QStringLiteral("Cancel");
    case DialogButton::Abort: return QStringLiteral("Abort");
    case DialogButton::Retry: return QStringLiteral("Retry");
    case DialogButton::Ignore: return QStringLiteral("Ignore");
    case DialogButton::All: return QStringLiteral("All");
    case DialogButton::NoToAll: return QStringLiteral("NoToAll");
    case DialogButton::YesToAll: return QStringLiteral("YesToAll");
    case DialogButton::Help: return QStringLiteral("Help");
    }
    return {};
}

// Only the two "to all" captions differ from the names.
QString dialogButtonCaption(DialogButton button)
{
    switch (button) {
    case DialogButton::NoToAll: return QStringLiteral("No to all");
    case DialogButton::YesToAll: return QStringLiteral("Yes to all");
    default: return dialogButtonName(button);
    }
}

std::int16_t dialogButtonResult(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes: return modal::kYes;
    case DialogButton::No: return modal::kNo;
    case DialogButton::OK: return modal::kOK;
    case DialogButton::Cancel: return modal::kCancel;
    case DialogButton::Abort: return modal::kAbort;
    case DialogButton::Retry: return modal::kRetry;
    case DialogButton::Ignore: return modal::kIgnore;
    case DialogButton::All: return modal::kAll;
    case DialogButton::NoToAll: return modal::kNoToAll;
    case DialogButton::YesToAll: return modal::kYesToAll;
    // Help returns 0 because its click asks for help and never ends the dialog.
    case DialogButton::Help: return 0;
    }
    return 0;
}

QString messageKindCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStringLiteral("Warning");
    case MessageKind::Error: return QStringLiteral("Varo Studio");
    case MessageKind::Information: return QStringLiteral("Information");
    case MessageKind::Confirmation: return QStringLiteral("Please Confirm");
    case MessageKind::Custom: break;
    }
    // Custom has no caption; CreateMessageDialog then uses the application's display name.
    return {};
}

MessageDialogLayout layoutMessageDialog(int textWidth, int textHeight, int charWidth, int charHeight,
                                        DialogButtons buttons, bool picture)
{
    MessageDialogLayout l;
    // A button is 50 dialog units wide and 14 high: a quarter and an eighth of the average letter.
    l.buttonWidth = roundHalfAwayToInt32(50.0L * charWidth / 4);
    l.buttonHeight = roundHalfAwayToInt32(14.0L * charHeight / 8);
    l.groupWidth = checkedSub(checkedMul(buttons.count(), checkedAdd(l.buttonWidth, kButtonSpacing)), kButtonSpacing);

    // With a picture, text starts at 8 + 32 + 8 = 48, and the label is a further margin in at 56.
    l.textLeft = picture ? kMargin + kPictureSize + kMargin : kMargin;
    l.labelLeft = l.textLeft + kMargin;
    const bool tall = textHeight > kPictureSize;
    // A short text is centred beside the picture's height.
    l.labelTop = tall ? kMargin : (kPictureSize - textHeight) / 2 + kMargin;

    // A text 200 wide gives max(216, 180) + 48 + 8 = 272.
    l.clientWidth = checkedAdd(std::max(checkedAdd(textWidth, 2 * kMargin), l.groupWidth), l.textLeft + kMargin);
    // For that text, max(32, 16 + 16) + 16 = 48; a tall text gets the smaller gap of 12 under it.
    l.buttonTop = checkedAdd(std::max(kPictureSize, checkedAdd(l.labelTop, textHeight)), tall ? 12 : 16);

    // From the last ordinal to the first, right to left, the group centred in the window.
    l.buttonLeft.fill(-1);
    // The rightmost button's left edge: (272 − 180) / 2 + 180 − 88 = 138. The next to its left is
    // at 138 − 92 = 46, leaving 46 pixels on each side.
    int left = checkedSub(checkedAdd((l.clientWidth - l.groupWidth) / 2, l.groupWidth), l.buttonWidth);
    // Higher ordinals sit further right, so the enum order is the left-to-right order.
    for (int ordinal = kDialogButtonCount - 1; ordinal >= 0; --ordinal) {
        if (!buttons.contains(static_cast<DialogButton>(ordinal)))
            continue;
        l.buttonLeft[static_cast<std::size_t>(ordinal)] = left;
        left = checkedSub(left, checkedAdd(l.buttonWidth, kButtonSpacing));
    }
    // The example ends at 48 + 28 + 8 = 84 pixels high.
    l.clientHeight = checkedAdd(checkedAdd(l.buttonTop, l.buttonHeight), kMargin);
    return l;
}

// CustomizeWindowHint with WindowTitleHint keeps a title bar without the frame's own buttons.
TMessageDialog::TMessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MessageDialog"));
    setSizeGripEnabled(false);
    HelpRouter::attachF1(this);
    keepReadable(this);
}

// Escape lands here; the cancel button's click ends the dialog with its result. Without a cancel
// button, Escape does nothing.
void TMessageDialog::reject()
{
    if (m_cancel != nullptr)
        m_cancel->click();
}

// Closing from the frame or the system is ignored, so only a button ends the dialog.
void TMessageDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

std::unique_ptr<TMessageDialog> CreateMessageDialog(const QString& text, MessageKind kind, DialogButtons buttons,
                                                    std::int32_t helpContext, int x, int y, QWidget* parent)
{
    auto dialog = std::make_unique<TMessageDialog>(parent);
    TMessageDialog& d = *dialog;
    // Kept on the dialog for the Help button's handler.
    d.HelpContext = helpContext;
    HelpRouter::setHelpContext(&d, helpContext);

    // The platform's message font; without one the application's default font stays.
    d.setFont(QApplication::font("QMessageBox"));

    QString caption = messageKindCaption(kind);
    if (caption.isEmpty())
        caption = QApplication::applicationDisplayName();
    d.setWindowTitle(caption);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenArea = screen != nullptr ? screen->geometry() : QRect();
    const QFontMetrics metrics(d.font());
    // The text wraps at three eighths of the screen's width, 720 pixels on a 1920-wide screen.
    const QRect textBox = metrics.boundingRect(QRect(0, 0, screenArea.width() / 8 * 3, 0),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                                               text);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters, truncated: an advance of 364 gives 7.
    const int charWidth = metrics.horizontalAdvance(letters) / 52;
    const int charHeight = metrics.height();
    d.m_layout = layoutMessageDialog(textBox.width(), textBox.height(), charWidth, charHeight, buttons,
                                     hasPicture(kind));
    const MessageDialogLayout& l = d.m_layout;

    if (hasPicture(kind)) {
        d.m_image = new QLabel(&d);
        d.m_image->setObjectName(QStringLiteral("Image"));
        d.m_image->setGeometry(kMargin, kMargin, kPictureSize, kPictureSize);
        d.m_image->setPixmap(pictureOf(kind, d));
    }

    d.m_text = new QLabel(&d);
    d.m_text->setObjectName(QStringLiteral("Text"));
    // Plain text shows any markup in the message as it is.
    d.m_text->setTextFormat(Qt::PlainText);
    d.m_text->setWordWrap(true);
    d.m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    d.m_text->setText(text);
    d.m_text->setGeometry(l.labelLeft, l.labelTop, textBox.width(), textBox.height());

    // Creates the buttons in the same descending order as the layout, so each present ordinal
    // finds its computed position.
    for (int ordinal = kDialogButtonCount - 1; ordinal >= 0; --ordinal) {
        const auto which = static_cast<DialogButton>(ordinal);
        if (!buttons.contains(which))
            continue;
        auto* b = new QPushButton(captionWithMnemonic(which), &d);
        b->setObjectName(dialogButtonName(which));
        b->setGeometry(l.buttonLeft[static_cast<std::size_t>(ordinal)], l.buttonTop, l.buttonWidth, l.buttonHeight);
        d.m_buttons[static_cast<std::size_t>(ordinal)] = b;
        if (which == DialogButton::Help) {
            // Help asks for help with the stored context and leaves the dialog open; the dialog as
            // context ends the connection with it.
            TMessageDialog* self = &d;
            QObject::connect(b, &QPushButton::clicked, self,
                             [self] { HelpRouter::requestHelp(self, self->HelpContext); });
        } else {
            const int result = dialogButtonResult(which);
            // Each other button ends the modal loop with its own result code.
            QObject::connect(b, &QPushButton::clicked, &d, [&d, result] { d.done(result); });
        }
    }
    // The tab order follows the buttons from left to right.
    for (int ordinal = 0, previous = -1; ordinal < kDialogButtonCount; ++ordinal) {
        if (d.m_buttons[static_cast<std::size_t>(ordinal)] == nullptr)
            continue;
        if (previous >= 0)
            QWidget::setTabOrder(d.m_buttons[static_cast<std::size_t>(previous)],
                                 d.m_buttons[static_cast<std::size_t>(ordinal)]);
        previous = ordinal;
    }

    // The default is the first present of OK, Yes and Retry. For Yes and No, Yes is the default
    // and No the cancel button; OK alone is both.
    for (const DialogButton preferred : {DialogButton::OK, DialogButton::Yes, DialogButton::Retry}) {
        if (QPushButton* b = d.button(preferred)) {
            d.m_default = b;
            break;
        }
    }
    for (const DialogButton preferred : {DialogButton::Cancel, DialogButton::No, DialogButton::OK}) {
        if (QPushButton* b = d.button(preferred)) {
            d.m_cancel = b;
            break;
        }
    }
    if (d.m_default != nullptr) {
        // A default button is pressed by Enter, and focus starts on it.
        d.m_default->setDefault(true);
        d.m_default->setFocus();
    }

    // The dialog is fixed at the computed client size and cannot be resized.
    d.setFixedSize(l.clientWidth, l.clientHeight);

    // (−1, −1) centres the frame on the primary screen; any other pair is the window's position as
    // given.
    if (x == -1 && y == -1) {
        const QSize outer = d.frameGeometry().size();
        d.move(screenArea.x() + (screenArea.width() - outer.width()) / 2,
               screenArea.y() + (screenArea.height() - outer.height()) / 2);
    } else {
        d.move(x, y);
    }
    return dialog;
}

std::int16_t ShowMessageDialog(const QString& text, MessageKind kind, DialogButtons buttons,
                               std::int32_t helpContext, QWidget* parent)
{
    return ShowMessageDialogAt(text, kind, buttons, helpContext, -1, -1, parent);
}

std::int16_t ShowMessageDialogAt(const QString& text, MessageKind kind, DialogButtons buttons,
                                 std::int32_t helpContext, int x, int y, QWidget* parent)
{
    const std::unique_ptr<TMessageDialog> dialog = CreateMessageDialog(text, kind, buttons, helpContext, x, y, parent);
    // Pending events are handled before the modal loop starts.
    QApplication::processEvents();
    // exec returns the code passed to done, narrowed to 16 bits; the dialog is destroyed on
    // return.
    return static_cast<std::int16_t>(dialog->exec());
}

} // namespace orbiclock
