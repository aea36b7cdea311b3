#pragma once
// The signed-in user. Holds nothing yet: the login is not built.

class UserAccount
{
public:
    UserAccount() = default;
    virtual ~UserAccount() = default;
};
