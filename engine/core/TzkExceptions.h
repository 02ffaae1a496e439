/*
 * Declares two families of exceptions. Those in TZK::CPEER carry a text chosen where they are
 * thrown, and all derive from messagebox, so catching messagebox or std::runtime_error takes any
 * of them. Those in TZK::P2P take no argument, and each reports one fixed sentence through what().
 */
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace TZK::CPEER {

// Registry failures that a thread step or message handler catches and logs.
class messagebox : public std::runtime_error {
public:
    explicit messagebox(const std::string& strText) : std::runtime_error(strText) {}
};

// Each subclass inherits the messagebox constructor, so it is built from a text like its base and
// differs only in type, for catch clauses.
class torrent_add_failed : public messagebox {
public:
    using messagebox::messagebox;
};

class nat_check_timeout : public messagebox {
public:
    using messagebox::messagebox;
};

class delete_torrent_failed : public messagebox {
public:
    using messagebox::messagebox;
};

class tracker_conn_failed : public messagebox {
public:
    using messagebox::messagebox;
};

class tracker_address_null : public messagebox {
public:
    using messagebox::messagebox;
};

} // namespace TZK::CPEER

namespace TZK::P2P {

// An exception whose text is fixed by its type.
class fixed_text_error : public std::exception {
public:
    explicit fixed_text_error(const char* szText) : m_szText(szText) {}
    const char* what() const noexcept override { return m_szText; }

private:
    // Only the pointer is stored, so the text must outlive the exception; the string literals that
    // the subclasses pass do.
    const char* m_szText;
};

class invalid_p2p_file : public fixed_text_error {
public:
    invalid_p2p_file() : fixed_text_error("Add P2P file was not create by manager!") {}
};

class create_p2p_file_error : public fixed_text_error {
public:
    create_p2p_file_error() : fixed_text_error("Create P2P file error!") {}
};

class invalid_p2p_down_file : public fixed_text_error {
public:
    invalid_p2p_down_file() : fixed_text_error("Add P2P down file was not create by manager!") {}
};

class create_p2p_down_file_error : public fixed_text_error {
public:
    create_p2p_down_file_error() : fixed_text_error("Create P2P down file error!") {}
};

class create_client_peer_error : public fixed_text_error {
public:
    create_client_peer_error() : fixed_text_error("Create client peer error!") {}
};

class invalid_client_peer_id : public fixed_text_error {
public:
    invalid_client_peer_id() : fixed_text_error("Client peer id is not exist!") {}
};

class invalid_client_peer_address : public fixed_text_error {
public:
    invalid_client_peer_address() : fixed_text_error("Client peer address is not exist!") {}
};

} // namespace TZK::P2P
