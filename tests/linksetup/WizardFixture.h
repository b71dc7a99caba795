/*
 * Builds one wizard window over a kit of fake converters. The constructor hooks the test clock's
 * settle step to the kit, takes the kit's endpoints, lets a test adjust them, checks them with
 * RequireLoopback and only then creates the form. Tests drive the form through Search, read its
 * device list with Lines and read the file it leaves with ResultFile. The kit, clock and message
 * box recorder are declared before the form, so they are built before it and destroyed after it.
 */
#pragma once
// The wizard against a kit of fake converters, on the test clock, with message boxes answered in
// advance.
#include "widgets/CheckList.h"
#include "linksetup/ConverterWizard.h"
#include "linksetup/FakeConverterKit.h"
#include "linksetup/ResultFile.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace linksetup_test {

class WizardRun {
public:
    explicit WizardRun(std::vector<FakeDevice> devices, const QStringList& arguments = {})
        : WizardRun(std::move(devices), arguments, [](linksetup::ConverterEndpoints&) {})
    {
    }
    template <typename Adjust>
    WizardRun(std::vector<FakeDevice> devices, const QStringList& arguments, Adjust adjust)
        : kit(std::move(devices))
    {
        // The clock calls the kit's Settle through a lambda that captures this, so the hook refers
        // to this very run object.
        clock.SetSettle([this] { kit.Settle(); });
        linksetup::ConverterEndpoints endpoints = kit.Endpoints();
        adjust(endpoints);
        // The loopback check runs after the adjustment, so an adjusted endpoint is checked too,
        // before the form sees it.
        RequireLoopback(endpoints);
        form = std::make_unique<TForm1>(endpoints, arguments);
    }

    // Runs a whole search as the Start button does.
    void Search() { form->btnSendConfig->click(); }

    QStringList Lines() const
    {
        QStringList lines;
        // Lines come back in list order and include the header lines that begin with //.
        for (int i = 0; i < form->RzCheckList1->Count(); ++i)
            lines << form->RzCheckList1->ItemText(i);
        return lines;
    }
    static QByteArray ResultFile()
    {
        QFile file(vcl::WritableFileBesideProgram(linksetup::ResultFileName));
        // A file that cannot be opened reads as "(missing)" rather than as empty bytes, so a test
        // can tell an emptied file from one that was never written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    FakeConverterKit kit;
    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

inline Bytes ToBytes(const linksetup::ConverterSetupRecord& record)
{
    // Copies every byte of the record, from begin to end, into the fake device's byte type.
    return Bytes(record.begin(), record.end());
}

} // namespace linksetup_test
