// A reader's new bus address from the panel dialogs: the panel is told first, by the reader's serial
// number, and every site table that holds the address changes in one transaction only once the reader
// answers at its new address.
#include "explorer/ExplForm.h"
#include "explorer/SiteCascade.h"
#include "explorer/SiteTableAccess.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

using namespace sitetables;

namespace {

constexpr int NodeNotChangedText = 209;
// The time in milliseconds handed to SendUntilAnswered for the reader to answer at its new
// address.
constexpr int AddressConfirmWaitMs = 1000;
// Change Bus Address carries the serial number in its bytes 8-17 with a terminating zero.
constexpr int MaxBusAddressSerial = 9;

} // namespace

// Returns true when the address was changed or was already newNode. Every refusal shows the "not
// changed" message and returns false.
bool TQVExplForm::ChangeReaderNodeId(int port, int newNode, const QString& serialNumber)
{
    if (!MayChangeReaders(1, "Properties"))
        return false;
    const auto fail = [this] {
        vcl::ShowMessage(LoadLangString(NodeNotChangedText), shell_.DialogParent());
        return false;
    };
    const QString location = ConnectedLocationName();
    const QString serial = serialNumber.trimmed();
    // A serial longer than nine characters cannot fit in the message: "1234567890" fails here.
    if (location.isEmpty() || serial.isEmpty() || serial.size() > MaxBusAddressSerial || !ValidBusNode(newNode))
        return fail();
    // The reader of the connected location with that serial number.
    ads::TAdsTable& readers = DM->ApllReaders;
    bool found = FindReaderBySerial(serial);
    // Lookup by serial finds the first row with that serial; the loop steps on through the rows
    // that follow while they keep the same serial, until one is in the connected location.
    while (found && !SameName(Text(readers, "LOCATION"), location)) {
        readers.Next();
        found = !readers.Eof() && SameName(Text(readers, "SERIAL_NUM"), serial);
    }
    if (!found)
        return fail();
    const QString reader = Text(readers, "READER_ID").trimmed();
    const int oldNode = Int(readers, "NODE_ID");
    if (!ValidBusNode(oldNode))
        return fail();
    // Same address: success, with nothing sent and nothing written.
    if (oldNode == newNode)
        return true;
    {
        // Any row of this location already holding newNode makes the change fail.
        ads::TAdsTable taken(DM->TalvexConnection, "READERS.DBF");
        taken.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND NODE_ID = ?", { location, newNode });
        taken.SetFiltered(true);
        taken.Open();
        taken.First();
        if (!taken.Eof())
            return fail();
    }

    const auto move = [&](int to) {
        if (engine_)
            engine_->TxChgBusAddr(static_cast<comm::PortHandle>(port), 0, serial.toStdString(), static_cast<std::uint8_t>(to));
    };
    // Change Bus Address and a status request to the new node are sent, and repeated through
    // SendUntilAnswered until the reader answers there.
    const bool answered = SendUntilAnswered(port, newNode, AddressConfirmWaitMs, [&] {
        move(newNode);
        if (engine_)
            engine_->TxRequestStatus(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(newNode));
    });
    if (!answered) {
        // Without an answer, the reader is told to go back to its old address.
        move(oldNode);
        return fail();
    }
    try {
        SiteCascade cascade(DM->TalvexConnection);
        // The four site tables that store the node id are updated in one cascade; if any statement
        // or the commit throws, the reader is moved back and nothing is committed.
        for (const char* table : { "READERS", "GRP_RDR", "USRGRPRDR", "RDRCFG" })
            cascade.Run(QString("UPDATE [%1.DBF] SET NODE_ID = ? WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                                "(UPPER(READER_ID) = UPPER(?)) AND (NODE_ID = ?);")
                            .arg(table),
                { newNode, location, reader, oldNode });
        cascade.Commit();
    } catch (const std::exception& error) {
        move(oldNode);
        CascadeFailed(LoadLangString(NodeNotChangedText), error);
        return false;
    }
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud && FindReaderByNode(reader, location, newNode))
        Neighbours.Cloud->CloudUpdateReaderNodeId(DM->ApllReaders);
    // The tree and the properties view follow the new node id, and a full send is flagged for the
    // location.
    RenumberReaderNodes(reader, location, newNode, oldNode);
    PropertiesNode = newNode;
    FillListView(SelectedTreeNode);
    MarkFullSendNeeded(location);
    return true;
}
