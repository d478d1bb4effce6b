// A device option page kept in front while jobs change the buffers. The PIC16F84A's page: code
// protection ticked by the user and programmed into the chip; after an erase and a read the page
// shows the word read back, so a later edit of another option does not protect the code again.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimLink.h"
#include "SimPic16Chip.h"
#include "SimSocketStation.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>

#include "E2eSession.h"

namespace {

constexpr uint32_t kConfigByte = 0x400E;
constexpr uint16_t kCodeProtectBits = 0x3FF0;

uint16_t wordAt(const uint8_t* b, uint32_t byte) { return static_cast<uint16_t>(b[byte] | b[byte + 1] << 8); }

QWidget* pageTitled(gcDataViewWidget* view, const QString& title)
{
    for (int i = 0; i < view->mpMainTab->count(); ++i)
        if (view->mpMainTab->tabText(i) == title)
            return view->mpMainTab->widget(i);
    return nullptr;
}

TEST(QuarnAppDeviceOptions, PageInFrontShowsWhatAReadLeftInTheBuffer)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            ASSERT_TRUE(s.clickDevice("PIC16F84A"));
            SimSocketStation* socket = DefaultSimSocket();
            auto* chip = socket != nullptr ? dynamic_cast<SimPic16Chip*>(socket->Chip()) : nullptr;
            ASSERT_NE(chip, nullptr) << s.dump();
            gcDataViewWidget* view = s.window->getSelectedView();
            ASSERT_NE(view, nullptr);
            QWidget* page = pageTitled(view, "Device Options");
            ASSERT_NE(page, nullptr);
            view->mpMainTab->setCurrentWidget(page);
            auto* protect = page->findChild<QCheckBox*>("cbCodeProtect");
            auto* watchdog = page->findChild<QCheckBox*>("cbWDT");
            ASSERT_TRUE(protect && watchdog);
            const auto* bytes = static_cast<const uint8_t*>(e2e::firstBuffer(view)->getData());

            protect->click();
            ASSERT_EQ(wordAt(bytes, kConfigByte) & kCodeProtectBits, 0);
            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            EXPECT_EQ(chip->ConfigSpace(7) & kCodeProtectBits, 0) << "the job did not protect the code";

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            s.runOk(s.window->btHdwAccessRead, "0 Read OK");
            ASSERT_EQ(wordAt(bytes, kConfigByte), 0x3FFF);
            EXPECT_TRUE(page->isEnabled());
            EXPECT_FALSE(protect->isChecked()) << "the page still shows the word from before the read";

            watchdog->click();
            EXPECT_EQ(wordAt(bytes, kConfigByte) & kCodeProtectBits, kCodeProtectBits)
                << "an edit of the watchdog protected the code again";
        },
        "deviceoptions.png");
}

} // namespace
