# Builds the factory PKI of the sandbox with the machine's openssl: a root CA that
# signs one controller and one agent certificate.
#   cmake -DOPENSSL=... -DCNF=X509v3_CAPWAP.cnf -DWORK=dir -DROOT=staging -P make_pki.cmake
function(openssl)
  execute_process(COMMAND ${OPENSSL} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN}: ${err}")
  endif()
endfunction()

# leaf(name common-name extensions): key, then a certificate signed by the root.
function(leaf name cn ext)
  openssl(req -new -newkey rsa:2048 -nodes -keyout ${name}.key -out ${name}.csr
          -subj "/O=libcustom sandbox/CN=${cn}")
  openssl(x509 -req -in ${name}.csr -CA root.pem -CAkey root.key -set_serial ${ARGN}
          -days 3650 -extfile ${CNF} -extensions ${ext} -out ${name}.pem)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${ROOT}/etc/ac ${ROOT}/etc/wtp)
openssl(req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 7300
        -subj "/O=libcustom sandbox/CN=libcustom sandbox root CA"
        -config ${CNF} -extensions v3_ca)
leaf(ac "libcustom sandbox controller" capwap_ac 2)
leaf(wtp "libcustom sandbox agent" capwap_wtp 3)

foreach(pair root.pem:ac/defaultRoot.pem ac.pem:ac/defaultAC.pem ac.key:ac/defaultACKey.pem
             wtp.key:ac/defaultWTPKey.pem wtp.pem:ac/newWTP.pem
             wtp.pem:wtp/defaultWTP.pem root.pem:wtp/defaultWTPRoot.pem wtp.key:wtp/defaultWTPKey.pem)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(COPY_FILE ${WORK}/${from} ${ROOT}/etc/${to})
endforeach()
file(CHMOD ${ROOT}/etc/ac/defaultACKey.pem ${ROOT}/etc/ac/defaultWTPKey.pem
     ${ROOT}/etc/wtp/defaultWTPKey.pem PERMISSIONS OWNER_READ OWNER_WRITE)
