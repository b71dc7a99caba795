#pragma once
// The event types of the panels' transaction records (codes 0 to 87) and the rules over them. The text of
// type n is string n + 1000 of the string table; 70 and 71 are recorded by the PC only.
namespace eventlog {

enum TransactionType : int {
    ValidEntry = 0,
    AntipassbackViolation = 1,
    VoidCard = 2,
    ArmingCircuit = 3,
    Tamper = 4,
    ReaderInactive = 5,
    InvalidFacilityCode = 6,
    InvalidId = 7,
    TimeZoneError = 8,
    TimeZoneDate = 9,
    LimitedUseViolation = 10,
    AntipassbackSoft = 11,
    ValidExit = 12,
    ValidAccess = 13,
    RapbForgiveCardViaPc = 14,
    Dummy = 15,
    RemoteValidEntry = 16,
    RemoteAntipassbackViolation = 17,
    RemoteVoidCard = 18,
    RemoteArmingCircuit = 19,
    RemoteTamper = 20,
    RemoteReaderInactive = 21,
    RemoteInvalidFacilityCode = 22,
    RemoteInvalidId = 23,
    RemoteTimeZoneError = 24,
    RemoteTimeZoneDate = 25,
    RemoteLimitedUseViolation = 26,
    RemoteAntipassbackSoft = 27,
    RemoteValidExit = 28,
    RemoteValidAccess = 29,
    ValidLockdownOverride = 30,
    ValidSpecialUse = 31,
    PowerReset = 32,
    ClockDead = 33,
    DoorAlert = 34,
    TamperInputActive = 35,
    OpenedDoorViaPc = 36,
    OpenedDoorViaSensor = 37,
    DoorUnlockedViaPc = 38,
    ReaderInactiveViaPc = 39,
    ReaderActiveViaPc = 40,
    DoorUnlockedViaReader = 41,
    ReaderInactiveViaReader = 42,
    ReaderActiveViaReader = 43,
    ReaderInactiveViaRemoteSensor = 44,
    ReaderActiveViaRemoteSensor = 45,
    DoorUnlockedViaRemoteSensor = 46,
    TimedDoorUnlockedViaMenu = 47,
    DoorUnlockedViaDoorSchedule = 48,
    DoorScheduleUnlockViaRemoteSensor = 49,
    DoorScheduleUnlockedViaMenu = 50,
    DoorScheduleUnlockedViaCard = 51,
    DoorScheduleTimedUnlockExpire = 52,
    ReaderActiveDoorScheduleOff = 53,
    ReaderActiveUnlockOff = 54,
    UserDefinedMessage1 = 55,
    UserDefinedMessage2 = 56,
    UserDefinedMessage3 = 57,
    UserDefinedMessage4 = 58,
    PowerRecovery = 59,
    ProgramModeViaPanel = 60,
    PinRetryAlarm = 61,
    ClearTransactionsViaPanel = 62,
    ClearTransactionsViaPc = 63,
    RapbForgiveRangeViaPanel = 64,
    RapbForgiveRangeViaPc = 65,
    RapbForgiveAllViaPanel = 66,
    RapbForgiveAllViaPc = 67,
    MasterRapbDisabled = 68,
    MasterRapbEnabled = 69,
    CommunicationsLost = 70,
    CommunicationsRestored = 71,
    DoorForcedOpen = 72,
    DoorHeldOpen = 73,
    EmergencyExit = 74,
    BatteryFail = 75,
    BatteryWeak = 76,
    BatteryRestored = 77,
    LockdownLevel1ViaPc = 78,
    LockdownLevel1ViaSensor = 79,
    LockdownLevel1ViaReader = 80,
    LockdownLevel2ViaPc = 81,
    LockdownLevel2ViaSensor = 82,
    LockdownLevel2ViaReader = 83,
    LockdownLevel3ViaPc = 84,
    LockdownLevel3ViaSensor = 85,
    LockdownLevel3ViaReader = 86,
    LockdownCancel = 87,
};

inline constexpr int TransactionTypeCount = 88;

// The string id of a type's event text.
constexpr int TransactionTypeTextId(int type) { return 1000 + type; }

enum TransactionCategory : int { ValidUse = 0, Violation = 1, SystemEvent = 2, NoCategory = -1 };

// The category of an event code; NoCategory for codes 88 and above.
int CategoryOfType(int type);

// A type that a panel may record: below 88 and not one of the PC's own 70 and 71.
bool PanelRecordsType(int type);
// The record's card field is a card number, stored with the event (types below 32 and 61).
bool TypeCarriesCard(int type);
// A card read at a reader, valid or refused (types below 32): the reader lines show its card number.
bool TypeIsCardRead(int type);
// A row of this type shows a card holder's name (types below 32, and the door openings 36 and 37 that
// the operator may name a visitor for).
bool TypeShowsCardHolder(int type);
// The door openings 36 and 37, whose row the operator may give a card holder or a visitor.
bool TypeTakesVisitor(int type);
// The rows the transaction edit commands act on (0, 1, 2, 12, 13, 16, 17, 18, 28, 29, 36, 37).
bool TypeIsEditable(int type);
// A card read at a remote reader (16 to 29).
bool TypeIsRemote(int type);
// The event belongs to a multi-door panel as a whole (14, 32, 59, 62-69, 75-77).
bool TypeNamesWholePanel(int type);
// The event shows under every door of a panel's record list (32, 62-69).
bool TypeShownOnEveryDoor(int type);

} // namespace eventlog
