#include "gcMessagesWidget.h"

#include "gcMessagesLogConfigEntry.h"

#include "gcMainProgDataExchange.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

const gcMessagesLogConfig* logConfig() { return gpGlobal ? &gpGlobal->getAppConfig()->messagesLog : nullptr; }

int kindOf(int level) { return level & gcMessagesWidget::kLevelKindMask; }

bool blinks(int level) { return (level & gcMessagesWidget::kLevelBlink) != 0; }

// Kinds without colours of their own pulse like errors.
constexpr int kErrorKind = 2;

} // namespace

gcLogTextListItem::gcLogTextListItem(QTreeWidget* parent, int lvl, unsigned number)
    : QTreeWidgetItem(parent), lineNumber(number), level(lvl)
{
    if (const gcMessagesLogConfig* cfg = logConfig()) {
        const int kind = kindOf(level);
        const auto& set = cfg->kindColors[static_cast<std::size_t>(kind <= 3 ? kind : kErrorKind)];
        blinkColor = set.backgroundColor;
        blinkStep = set.blinkStep;
    }
}

bool gcLogTextListItem::operator<(const QTreeWidgetItem& other) const
{
    // The list sorts ascending: this item goes first when its number is smaller.
    return lineNumber < static_cast<const gcLogTextListItem&>(other).lineNumber;
}

QVariant gcLogTextListItem::data(int column, int role) const
{
    if (role != Qt::ForegroundRole && role != Qt::BackgroundRole)
        return QTreeWidgetItem::data(column, role);
    if (role == Qt::BackgroundRole && blinks(level))
        return QBrush(blinkColor);
    const int kind = kindOf(level);
    const gcMessagesLogConfig* cfg = logConfig();
    if (kind > 3 || !cfg)
        return QTreeWidgetItem::data(column, role);
    const auto& set = cfg->kindColors[static_cast<std::size_t>(kind)];
    return QBrush(role == Qt::ForegroundRole ? set.textColor : set.backgroundColor);
}

void gcLogTextListItem::doBlink()
{
    auto step = [](int value, int delta, int& direction) {
        int next = value + delta * direction;
        if (next > 254 || next < 1)
            direction = -direction;
        return std::clamp(next, 0, 255);
    };
    const int r = step(blinkColor.red(), blinkStep.red(), redDirection);
    const int g = step(blinkColor.green(), blinkStep.green(), greenDirection);
    const int b = step(blinkColor.blue(), blinkStep.blue(), blueDirection);
    blinkColor.setRgb(r, g, b);
}

gcMessagesWidget::gcMessagesWidget(QWidget* parent, QString name)
    : uiMessagesWidgetBase(parent, name.toLatin1().constData())
{
    blinkTimer = new QTimer();
    connect(blinkTimer, &QTimer::timeout, this, &gcMessagesWidget::handleBlink);
    const gcMessagesLogConfig* cfg = logConfig();
    blinkTimer->start(cfg ? cfg->blinkInterval : 20);

    updateButtons();
    clearLog();
    updateLineNumbers();

    if (txtMessages && btMsgClear && btMsgSave && btMsgSettings) {
        txtMessages->header()->hide();
        // Lines arrive in line-number order and the log is only cleared
        // whole, so appending keeps the ascending order without re-sorting
        // the list at every line.
        txtMessages->sortByColumn(0, Qt::AscendingOrder);
        // Wide enough for the line numbers; measuring every line at each
        // addition would make adding lines slow in a long log.
        txtMessages->header()->setSectionResizeMode(0, QHeaderView::Interactive);
        txtMessages->setColumnWidth(0, txtMessages->fontMetrics().horizontalAdvance("0000000") + 8);
        txtMessages->header()->setStretchLastSection(true);
    }

    auto* page = new gcMessagesLogConfigEntry();
    connect(page, &gcMessagesLogConfigEntry::sigApply, this, &gcMessagesWidget::applySettingsFromDialog);
    connect(page, &gcMessagesLogConfigEntry::sigGetSettings, this, &gcMessagesWidget::applySettingsToDialog);
    applySettingsToDialog(page);
    if (gpGlobal)
        gpGlobal->addGlobalConfigTab(page);
    else
        delete page;

    addLog("Initializing...", 0);
    if (gpGlobal)
        gpGlobal->setMessagesWidget(this);
}

gcMessagesWidget::~gcMessagesWidget()
{
    if (gpGlobal && gpGlobal->getMessagesWidget() == this)
        gpGlobal->setMessagesWidget(nullptr);
    blinkItems.clear();
    delete blinkTimer;
}

void gcMessagesWidget::uiClearMessages() { clearLog(); }
void gcMessagesWidget::uiSaveMessages() { saveLog(); }
void gcMessagesWidget::uiConfigureMessages() {}

void gcMessagesWidget::clearLog()
{
    blinkItems.clear();
    if (txtMessages)
        txtMessages->clear();
    lineCount = 0;
    updateButtons();
    addLog("Quarn4Linux - prerelease (ALPHA version 1)", 130);
}

void gcMessagesWidget::saveLog() { addLog("gcMessagesPrivate: Function not implemented yet!", 0); }

void gcMessagesWidget::addLog(QString text, int level)
{
    if (!txtMessages)
        return;
    if (lineCount >= static_cast<uint32_t>(maxMessages))
        clearLog();
    ++lineCount;
    const QString number = QString::number(lineCount);
    auto* item = new gcLogTextListItem(txtMessages, level, lineCount);
    item->setText(0, showLineNumbers ? number : QString());
    item->setText(1, text);
    if (blinks(level))
        blinkItems.push_back(item);
    if (lineCount == static_cast<uint32_t>(maxMessages - 5) && warnBeforeAutoclear)
        addLog("Messagewindow is nearly full!", 129);
    updateButtons();
    txtMessages->scrollToItem(item);
    txtMessages->setCurrentItem(item);
}

void gcMessagesWidget::updateButtons()
{
    const bool some = lineCount > 1;
    if (btMsgClear)
        btMsgClear->setEnabled(some);
    if (btMsgSave)
        btMsgSave->setEnabled(some);
}

void gcMessagesWidget::updateLineNumbers()
{
    if (!txtMessages)
        return;
    for (int i = 0; i < txtMessages->topLevelItemCount(); ++i)
        txtMessages->topLevelItem(i)->setText(0, showLineNumbers ? QString::number(i + 1) : QString());
}

void gcMessagesWidget::setShowLineNumbers(bool show)
{
    showLineNumbers = show;
    updateLineNumbers();
}

bool gcMessagesWidget::getShowLineNumbers() { return showLineNumbers; }

void gcMessagesWidget::setMaxMessages(int max)
{
    maxMessages = std::max(1, max);
    updateLineNumbers();
}

int gcMessagesWidget::getMaxMessages() { return maxMessages; }

void gcMessagesWidget::setWarnBeforeAutoclear(bool warn)
{
    warnBeforeAutoclear = warn;
    updateLineNumbers();
}

bool gcMessagesWidget::getWarnBeforeAutoclear() { return warnBeforeAutoclear; }

void gcMessagesWidget::applySettingsToDialog(gcMessagesLogConfigEntry* page)
{
    if (!page)
        return;
    page->cbShowLineNumbers->setChecked(getShowLineNumbers());
    page->cbWarnBeforeAutoclear->setChecked(getWarnBeforeAutoclear());
    page->sbMaxMessages->setValue(getMaxMessages());
}

void gcMessagesWidget::applySettingsFromDialog(gcMessagesLogConfigEntry* page)
{
    if (!page)
        return;
    setShowLineNumbers(page->cbShowLineNumbers->isChecked());
    setWarnBeforeAutoclear(page->cbWarnBeforeAutoclear->isChecked());
    setMaxMessages(page->sbMaxMessages->value());
}

void gcMessagesWidget::handleBlink()
{
    for (gcLogTextListItem* item : blinkItems) {
        item->doBlink();
        item->repaint();
    }
}
