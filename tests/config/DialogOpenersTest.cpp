// The property dialogs the explorer opens through the configuration part reach the dialog registered for
// their request, with the request's fields, and hand back what the dialog answered.
#include "config/ConfigPart.h"
#include "services/DialogOpeners.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// With nothing registered every Show call returns false, and ShowGroupProperties writes false into
// the sent flag even though it came in true; a part built without any DialogOpeners refuses the
// same way.
TEST(DialogOpenersTest, NothingRegisteredOpensNothing)
{
    DialogOpeners dialogs;
    TConfigPart part(&dialogs);
    bool sent = true;
    EXPECT_FALSE(part.ShowLocationProperties("North"));
    EXPECT_FALSE(part.ShowGroupProperties("Properties: G", "G", 3, "North", sent));
    EXPECT_FALSE(sent);
    EXPECT_FALSE(part.ShowAccessGroupProperties("Staff", "North"));
    PanelPropertiesOutcome outcome;
    EXPECT_FALSE(part.ShowPanelProperties(PanelPropertiesRequest {}, outcome));
    TConfigPart withoutDialogs;
    EXPECT_FALSE(withoutDialogs.ShowLocationProperties("North"));
}

TEST(DialogOpenersTest, EachRequestReachesItsOwnDialogAndItsAnswerComesBack)
{
    DialogOpeners dialogs;
    QStringList opened;
    // Each opener gets the request by reference, so whatever it writes into the request is what
    // the part hands back to its caller.
    dialogs.Register<LocationPropertiesRequest>([&](LocationPropertiesRequest& r) {
        opened << "Location:" + r.Location;
        return true;
    });
    dialogs.Register<GroupPropertiesRequest>([&](GroupPropertiesRequest& r) {
        opened << QString("Group:%1:%2:%3:%4").arg(r.Caption, r.Group).arg(r.GroupNode).arg(r.Location);
        // This assignment is what makes the caller's sent argument true after ShowGroupProperties
        // returns.
        r.SettingsSent = true;
        return true;
    });
    // A panel request reaches its opener wrapped in a PanelPropertiesOpening, which carries the
    // incoming Request and the Outcome the dialog fills in.
    dialogs.Register<PanelPropertiesOpening>([&](PanelPropertiesOpening& o) {
        opened << "Panel:" + o.Request.ReaderName;
        o.Outcome.ReaderName = "Renamed";
        o.Outcome.FirmwareSentToPanel = true;
        return true;
    });
    TConfigPart part(&dialogs);

    EXPECT_TRUE(part.ShowLocationProperties("North"));
    bool sent = false;
    EXPECT_TRUE(part.ShowGroupProperties("Properties: G", "G", 3, "North", sent));
    EXPECT_TRUE(sent);
    PanelPropertiesRequest request;
    request.ReaderName = "Door 5";
    PanelPropertiesOutcome outcome;
    EXPECT_TRUE(part.ShowPanelProperties(request, outcome));
    EXPECT_EQ(outcome.ReaderName, "Renamed");
    EXPECT_TRUE(outcome.FirmwareSentToPanel);
    // The access-group dialog was not registered: its request opens nothing.
    EXPECT_FALSE(part.ShowAccessGroupProperties("Staff", "North"));
    // opened keeps the calls in the order they were made; the group entry joins Caption, Group,
    // GroupNode and Location with colons.
    EXPECT_EQ(opened, QStringList({ "Location:North", "Group:Properties: G:G:3:North", "Panel:Door 5" }));
}

TEST(DialogOpenersTest, ADialogMayRegisterAgainWhileItIsOpen)
{
    DialogOpeners dialogs;
    int calls = 0;
    dialogs.Register<LocationPropertiesRequest>([&](LocationPropertiesRequest&) {
        ++calls;
        // Replacing its own registration while it runs leaves the running call intact; the new
        // opener answers the second Open with false, so calls stays 1.
        dialogs.Register<LocationPropertiesRequest>([](LocationPropertiesRequest&) { return false; });
        return true;
    });
    LocationPropertiesRequest request;
    EXPECT_TRUE(dialogs.Open(request));
    EXPECT_FALSE(dialogs.Open(request));
    EXPECT_EQ(calls, 1);
    // Clear drops every registration, so Has finds none afterwards.
    dialogs.Clear();
    EXPECT_FALSE(dialogs.Has<LocationPropertiesRequest>());
}

} // namespace
