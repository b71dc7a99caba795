#pragma once
// The activity log (TDM::LogActivity): one line naming the operator, the date, the time and the action.
#include <QString>

class ActivityLogService {
public:
    virtual ~ActivityLogService() = default;
    virtual void LogActivity(const QString& action) = 0;
};
