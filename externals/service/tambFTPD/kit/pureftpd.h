// The FTP kit's embedding calls: C linkage, one server per process.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The answer of a site command's callback: the kit sends it, then hands it to the free
// callback. The text is the callback's own heap string.
typedef struct pureftpd_site_reply {
    int return_code;
    char* response;
} pureftpd_site_reply;

void pureftpd_register_login_callback(void (*callback)(void* user_data), void* user_data);
void pureftpd_register_logout_callback(void (*callback)(void* user_data), void* user_data);
void pureftpd_register_log_callback(void (*callback)(int priority, const char* message,
                                                     void* user_data),
                                    void* user_data);
// A positive answer accepts the login.
void pureftpd_register_simple_auth_callback(int (*callback)(const char* account,
                                                            const char* password, void* user_data),
                                            void* user_data);
// "SITE WORD argument" calls callback with the argument; the word is matched without case.
void pureftpd_register_site_callback(
    const char* word, pureftpd_site_reply* (*callback)(const char* argument, void* user_data),
    void (*free_callback)(pureftpd_site_reply* reply, void* user_data), void* user_data);
// Serves root in the calling thread until pureftpd_shutdown; 0 then, -1 when it could not
// start (no folder, or the socket cannot listen).
int pureftpd_start(int argc, char** argv, const char* root);
// Makes a running pureftpd_start return; nothing when none runs.
int pureftpd_shutdown(void);

#ifdef __cplusplus
}
#endif
