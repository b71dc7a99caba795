// Every event type of the panels' records with its code, its category and the rules over it, one row each.
#include "comm/TransactionTypes.h"

#include <gtest/gtest.h>

using namespace eventlog;

namespace {

// Checks every transaction type code from 0 to 87 against a table row that gives its enumerator,
// its category and nine yes-or-no rules. Each classification function is called with the bare code
// and compared with the row. The row count must equal TransactionTypeCount, so a type added to the
// enumeration without a row stops the test. A second loop passes codes beyond the table and
// expects no category, no panel recording and none of six card, editing, remote and panel-scope
// rules.
struct TypeRow {
    int code;
    // Compared by value with code, so each enumerator must equal its numeric code.
    TransactionType type;
    TransactionCategory category;
    // Written as 0 or 1 in the table and compared with the functions' bool results. In the rows
    // shown, everyDoor is set only where wholePanel is also set.
    bool carriesCard, cardRead, showsHolder, takesVisitor, editable, remote, wholePanel, everyDoor, panelRecords;
};

// code, name, category, then: card number stored, card read, holder shown, visitor, edit commands, remote
// reader, whole panel, every door, recorded by panels.
const TypeRow Types[] = {
    {  0, ValidEntry,                        ValidUse,    1, 1, 1, 0, 1, 0, 0, 0, 1 },
    {  1, AntipassbackViolation,             Violation,   1, 1, 1, 0, 1, 0, 0, 0, 1 },
    {  2, VoidCard,                          Violation,   1, 1, 1, 0, 1, 0, 0, 0, 1 },
    {  3, ArmingCircuit,                     Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    {  4, Tamper,                            Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    {  5, ReaderInactive,                    Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    {  6, InvalidFacilityCode,               Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    {  7, InvalidId,                         Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    {  8, TimeZoneError,                     Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    {  9, TimeZoneDate,                      Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    { 10, LimitedUseViolation,               Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    { 11, AntipassbackSoft,                  Violation,   1, 1, 1, 0, 0, 0, 0, 0, 1 },
    { 12, ValidExit,                         ValidUse,    1, 1, 1, 0, 1, 0, 0, 0, 1 },
    { 13, ValidAccess,                       ValidUse,    1, 1, 1, 0, 1, 0, 0, 0, 1 },
    { 14, RapbForgiveCardViaPc,              SystemEvent, 1, 1, 1, 0, 0, 0, 1, 0, 1 },
    { 15, Dummy,                             ValidUse,    1, 1, 1, 0, 0, 0, 0, 0, 1 },
    { 16, RemoteValidEntry,                  ValidUse,    1, 1, 1, 0, 1, 1, 0, 0, 1 },
    { 17, RemoteAntipassbackViolation,       Violation,   1, 1, 1, 0, 1, 1, 0, 0, 1 },
    { 18, RemoteVoidCard,                    Violation,   1, 1, 1, 0, 1, 1, 0, 0, 1 },
    { 19, RemoteArmingCircuit,               Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 20, RemoteTamper,                      Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 21, RemoteReaderInactive,              Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 22, RemoteInvalidFacilityCode,         Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 23, RemoteInvalidId,                   Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 24, RemoteTimeZoneError,               Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 25, RemoteTimeZoneDate,                Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 26, RemoteLimitedUseViolation,         Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 27, RemoteAntipassbackSoft,            Violation,   1, 1, 1, 0, 0, 1, 0, 0, 1 },
    { 28, RemoteValidExit,                   ValidUse,    1, 1, 1, 0, 1, 1, 0, 0, 1 },
    { 29, RemoteValidAccess,                 ValidUse,    1, 1, 1, 0, 1, 1, 0, 0, 1 },
    { 30, ValidLockdownOverride,             ValidUse,    1, 1, 1, 0, 0, 0, 0, 0, 1 },
    { 31, ValidSpecialUse,                   ValidUse,    1, 1, 1, 0, 0, 0, 0, 0, 1 },
    { 32, PowerReset,                        SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 33, ClockDead,                         ValidUse,    0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 34, DoorAlert,                         Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 35, TamperInputActive,                 Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 36, OpenedDoorViaPc,                   SystemEvent, 0, 0, 1, 1, 1, 0, 0, 0, 1 },
    { 37, OpenedDoorViaSensor,               SystemEvent, 0, 0, 1, 1, 1, 0, 0, 0, 1 },
    { 38, DoorUnlockedViaPc,                 SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 39, ReaderInactiveViaPc,               SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 40, ReaderActiveViaPc,                 SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 41, DoorUnlockedViaReader,             SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 42, ReaderInactiveViaReader,           SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 43, ReaderActiveViaReader,             SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 44, ReaderInactiveViaRemoteSensor,     SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 45, ReaderActiveViaRemoteSensor,       SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 46, DoorUnlockedViaRemoteSensor,       SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 47, TimedDoorUnlockedViaMenu,          SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 48, DoorUnlockedViaDoorSchedule,       SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 49, DoorScheduleUnlockViaRemoteSensor, SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 50, DoorScheduleUnlockedViaMenu,       SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 51, DoorScheduleUnlockedViaCard,       SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 52, DoorScheduleTimedUnlockExpire,     SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 53, ReaderActiveDoorScheduleOff,       SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 54, ReaderActiveUnlockOff,             SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 55, UserDefinedMessage1,               SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 56, UserDefinedMessage2,               SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 57, UserDefinedMessage3,               SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 58, UserDefinedMessage4,               SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 59, PowerRecovery,                     SystemEvent, 0, 0, 0, 0, 0, 0, 1, 0, 1 },
    { 60, ProgramModeViaPanel,               SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 61, PinRetryAlarm,                     Violation,   1, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 62, ClearTransactionsViaPanel,         SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 63, ClearTransactionsViaPc,            SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 64, RapbForgiveRangeViaPanel,          SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 65, RapbForgiveRangeViaPc,             SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 66, RapbForgiveAllViaPanel,            SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 67, RapbForgiveAllViaPc,               SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 68, MasterRapbDisabled,                SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 69, MasterRapbEnabled,                 SystemEvent, 0, 0, 0, 0, 0, 0, 1, 1, 1 },
    { 70, CommunicationsLost,                Violation,   0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 71, CommunicationsRestored,            SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 72, DoorForcedOpen,                    Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 73, DoorHeldOpen,                      Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 74, EmergencyExit,                     Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 75, BatteryFail,                       Violation,   0, 0, 0, 0, 0, 0, 1, 0, 1 },
    { 76, BatteryWeak,                       Violation,   0, 0, 0, 0, 0, 0, 1, 0, 1 },
    { 77, BatteryRestored,                   SystemEvent, 0, 0, 0, 0, 0, 0, 1, 0, 1 },
    { 78, LockdownLevel1ViaPc,               Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 79, LockdownLevel1ViaSensor,           Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 80, LockdownLevel1ViaReader,           Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 81, LockdownLevel2ViaPc,               Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 82, LockdownLevel2ViaSensor,           Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 83, LockdownLevel2ViaReader,           Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 84, LockdownLevel3ViaPc,               Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 85, LockdownLevel3ViaSensor,           Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 86, LockdownLevel3ViaReader,           Violation,   0, 0, 0, 0, 0, 0, 0, 0, 1 },
    { 87, LockdownCancel,                    SystemEvent, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
};

} // namespace

TEST(TransactionTypesTest, EveryTypeItsCodeCategoryAndRules)
{
    // The table has 88 rows, for codes 0 to 87. This is an assertion, so a count mismatch ends the
    // test before any row is compared.
    ASSERT_EQ(std::size(Types), std::size_t(TransactionTypeCount));
    for (const TypeRow& row : Types) {
        // Tags each failure with the row's code.
        SCOPED_TRACE(row.code);
        // A renumbered or reordered enumerator fails here for its own row.
        EXPECT_EQ(int(row.type), row.code);
        // The category does not follow the code ranges. For example, 33 ClockDead is ValidUse
        // among card-less types, and 70 CommunicationsLost is a Violation while 71 is a
        // SystemEvent.
        EXPECT_EQ(CategoryOfType(row.code), row.category);
        // True for 0 to 31 and for 61. PinRetryAlarm (61) stores a card number but is not a card
        // read, and it is the only code where this rule and the next differ.
        EXPECT_EQ(TypeCarriesCard(row.code), row.carriesCard);
        EXPECT_EQ(TypeIsCardRead(row.code), row.cardRead);
        // True for 0 to 31 plus 36 and 37, the two door-opened types that hold no card number but
        // still show a holder.
        EXPECT_EQ(TypeShowsCardHolder(row.code), row.showsHolder);
        // True only for 36 and 37.
        EXPECT_EQ(TypeTakesVisitor(row.code), row.takesVisitor);
        // Editable codes are 0, 1, 2, 12 and 13, their remote twins 16, 17, 18, 28 and 29, and
        // also 36 and 37.
        EXPECT_EQ(TypeIsEditable(row.code), row.editable);
        // True for exactly 16 to 29. Each remote type sits 16 above its local one with the same
        // category and flags apart from this one; for example, 17 RemoteAntipassbackViolation
        // mirrors 1.
        EXPECT_EQ(TypeIsRemote(row.code), row.remote);
        // Whole-panel codes are 14, 32, 59, 62 to 69, and 75 to 77.
        EXPECT_EQ(TypeNamesWholePanel(row.code), row.wholePanel);
        // True only for 32 and 62 to 69.
        EXPECT_EQ(TypeShownOnEveryDoor(row.code), row.everyDoor);
        // False only for 70 and 71, the communication events, which StampRecord refuses as
        // RefusedType.
        EXPECT_EQ(PanelRecordsType(row.code), row.panelRecords);
        // Text ids run in step with the codes, so 87 gives 1087.
        EXPECT_EQ(TransactionTypeTextId(row.code), 1000 + row.code);
    }
    // Codes past the catalogue: no category, nothing a panel records, no rule holds.
    for (int code : { 88, 100, 127 }) {
        SCOPED_TRACE(code);
        // Code 88 gets NoCategory here, just as in the categories test of the records file.
        EXPECT_EQ(CategoryOfType(code), NoCategory);
        EXPECT_FALSE(PanelRecordsType(code));
        // The six rules are joined with ||, so any one of them answering true fails the check.
        EXPECT_FALSE(TypeCarriesCard(code) || TypeShowsCardHolder(code) || TypeIsEditable(code) || TypeIsRemote(code)
            || TypeNamesWholePanel(code) || TypeShownOnEveryDoor(code));
    }
}
